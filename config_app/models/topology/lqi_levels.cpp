/*
 * Maps an LQI to its band with two thresholds, and checks thresholds entered in the level dialog.
 */
#include "topology/lqi_levels.h"

LqiBand LqiLevels::band(uint8_t lqi) const
{
    // With bounds {0, 80, 160, 255}, 79 is weak, 80 medium and 160 strong; equal thresholds leave
    // no medium value.
    if (lqi < bounds[1])
        return LqiBand::Weak;
    if (lqi < bounds[2])
        return LqiBand::Medium;
    return LqiBand::Strong;
}

LqiThresholdError checkLqiThresholds(int threshold1, int threshold2)
{
    if (threshold1 < kThreshold1Min || threshold1 > kThreshold1Max)
        return LqiThresholdError::FirstOutOfRange;
    if (threshold2 < kThreshold2Min || threshold2 > kThreshold2Max)
        return LqiThresholdError::SecondOutOfRange;
    // Range checks come first, so out-of-range values report that error instead of the order.
    if (threshold1 > threshold2)
        return LqiThresholdError::NotAscending;
    return LqiThresholdError::None;
}
