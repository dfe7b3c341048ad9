#pragma once

#include <cstdint>

#include "hub/hub_event.h"

// The range test's calls: a temporary destination, loop-back and signal strength.

struct LoopbackRequest {
    const uint8_t* bytes = nullptr;
    int length = 0;
    int timeoutMs = 0;
};

struct RssiRequest {
    int first = 0; // out
    int second = 0; // out
    int timeoutMs = 0;
};

constexpr int MSG_TMP_SET_DEST = 1356;
constexpr int MSG_TMP_RESTORE_DEST = 1357;
constexpr int MSG_LOOPBACK_TEST = 1358;
constexpr int MSG_GET_RSSI = 1359;

// The destination address (16 bits); out: ok.
template <> struct EventTraits<MSG_TMP_SET_DEST> : EventArgs<const int, int> {
};
template <> struct EventTraits<MSG_TMP_RESTORE_DEST> : EventArgs<> {
};
template <> struct EventTraits<MSG_LOOPBACK_TEST> : EventArgs<const LoopbackRequest, int> {
};
template <> struct EventTraits<MSG_GET_RSSI> : EventArgs<RssiRequest, int> {
};
