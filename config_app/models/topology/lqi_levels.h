#pragma once

#include <QColor>

#include <array>
#include <cstdint>

// LQI levels: links coloured weak, medium or strong by two thresholds. One set
// per program run, shared by the graph and its dialog; not saved.
enum class LqiBand : uint8_t { Weak = 0, Medium = 1, Strong = 2 };
constexpr int kLqiBandCount = 3;

struct LqiLevels {
    bool enabled = false;
    // {0, threshold1, threshold2, 255}
    std::array<uint8_t, 4> bounds { 0, 80, 160, 255 };
    // weak, medium, strong
    std::array<QColor, kLqiBandCount> colours { QColor(150, 0, 0), QColor(150, 150, 0), QColor(0, 150, 0) };

    // The first band whose upper bound lies above the LQI; strong past the last.
    LqiBand band(uint8_t lqi) const;
    const QColor& colour(LqiBand band) const { return colours[static_cast<size_t>(band)]; }

    bool operator==(const LqiLevels&) const = default;
};

// What the level dialog refuses: each threshold must lie in its range (1-253,
// 2-254), and the first may not lie above the second (equal thresholds give
// two bands, weak and strong).
enum class LqiThresholdError { None, FirstOutOfRange, SecondOutOfRange, NotAscending };
constexpr int kThreshold1Min = 1, kThreshold1Max = 253, kThreshold2Min = 2, kThreshold2Max = 254;

LqiThresholdError checkLqiThresholds(int threshold1, int threshold2);
