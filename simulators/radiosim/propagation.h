#pragma once

#include <cstdint>

namespace radiosim {

// The one radio model of the simulated networks (2.4 GHz, log-distance path
// loss), shared by the mesh generator and the radio links.
constexpr double kRssiAt1m = -40.0; // dBm
constexpr double kPathLossExponent = 3.0;
constexpr double kSensitivity = -100.0; // dBm: nothing is heard below
constexpr double kLinkNoiseDb = 3.0; // how much one link differs from the model
constexpr uint8_t kMinLinkLqi = 30; // weaker links are left out of neighbour tables

// Signal strength at a distance in metres (closer than 1 m counts as 1 m).
double rssiAtDistance(double metres);
// LQI 0 at the sensitivity, 255 at -35 dBm and above.
uint8_t lqiFromRssi(double rssi);
// The distance at which the model's RSSI gives kMinLinkLqi.
double linkRange();
// The share of frames lost because the signal is near the sensitivity: none
// 6 dB and more above it, all at it and below.
double marginLoss(double rssi);

} // namespace radiosim
