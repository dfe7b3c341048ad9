/*
 * Turns a distance into signal strength with the log-distance model, turns a signal into LQI and
 * frame loss, and inverts the model to find how far a usable link reaches.
 */
#include "propagation.h"

#include <algorithm>
#include <cmath>

namespace radiosim {

namespace {

constexpr double kLqiTopRssi = -35.0;
constexpr double kLossMarginDb = 6.0;

} // namespace

double rssiAtDistance(double metres)
{
    return kRssiAt1m - 10.0 * kPathLossExponent * std::log10(std::max(metres, 1.0));
}

uint8_t lqiFromRssi(double rssi)
{
    // At -100 dBm the LQI is 0; at -67.5 dBm, halfway to -35, it is 127.5, which rounds to 128.
    double lqi = (rssi - kSensitivity) * 255.0 / (kLqiTopRssi - kSensitivity);
    return static_cast<uint8_t>(std::lround(std::clamp(lqi, 0.0, 255.0)));
}

double linkRange()
{
    // With kMinLinkLqi 30 the RSSI is about -92.4 dBm, which the path loss reaches at about 55.6
    // m.
    double rssi = kSensitivity + kMinLinkLqi * (kLqiTopRssi - kSensitivity) / 255.0;
    return std::pow(10.0, (kRssiAt1m - rssi) / (10.0 * kPathLossExponent));
}

double marginLoss(double rssi)
{
    // Example: -97 dBm, which is 3 dB above the sensitivity, loses half of the frames.
    return std::clamp(1.0 - (rssi - kSensitivity) / kLossMarginDb, 0.0, 1.0);
}

} // namespace radiosim
