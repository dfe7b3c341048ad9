#pragma once

// Ids of the hub's members. The numbers are fixed: every window, dialog and
// controller uses them. The events and their records are in hub/events/.

// Controllers.
constexpr int CTRL_DEVICE = 1;
constexpr int CTRL_OUTPUT = 3;
constexpr int CTRL_NET_DEVICE = 4;

// Windows.
constexpr int WND_MAIN = 101;
constexpr int WND_CONNECT = 102;
constexpr int WND_CONFIG = 103;
constexpr int WND_DEMO = 104;
constexpr int WND_OUTPUT = 105;
constexpr int WND_DEVICE = 106;
constexpr int WND_RANGE_TEST = 107;
constexpr int WND_TOPOLOGY = 108;
