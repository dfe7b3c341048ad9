#pragma once

#include <array>
#include <cstdint>

#include "hub/hub_event.h"

class IHubWindow;

// Module options: password protection, address heads of sent and received data,
// and the keys.

struct FlagRequest {
    bool write = false;
    int value = 0; // written, or read back
};

struct SecretKeyRequest {
    bool write = false;
    uint8_t keyIndex = 0;
    std::array<uint8_t, 16> key {}; // written, or read back
    IHubWindow* owner = nullptr;
};

constexpr int MSG_SEND_WITH_DEST = 1345;
constexpr int MSG_RECV_WITH_SRC = 1346;
constexpr int MSG_PASSWORD_ENABLE = 1351;
constexpr int MSG_SECRET_KEY = 1360;

// Each: the request and, out, ok.
template <> struct EventTraits<MSG_SEND_WITH_DEST> : EventArgs<FlagRequest, int> {
};
template <> struct EventTraits<MSG_RECV_WITH_SRC> : EventArgs<FlagRequest, int> {
};
template <> struct EventTraits<MSG_PASSWORD_ENABLE> : EventArgs<FlagRequest, int> {
};
template <> struct EventTraits<MSG_SECRET_KEY> : EventArgs<SecretKeyRequest, int> {
};
