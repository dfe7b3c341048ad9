#pragma once

#include "hub/events/module.h"

// Remote modules: found over the air, added by hand, forgotten.

struct SearchRemoteRequest {
    int channel = 0;
    int airRate = 0;
    int timeoutMs = 0;
    IHubWindow* owner = nullptr;
};

constexpr int MSG_ADD_REMOTE = 1326;
constexpr int MSG_SEARCH_REMOTE = 1327;
constexpr int MSG_SEARCH_CHANNEL = 1328;
constexpr int MSG_CLEAR_REMOTE = 1333;
constexpr int MSG_DELETE_REMOTE = 1352;

// The module as the user gave it; the controller fills handle, role and work type.
template <> struct EventTraits<MSG_ADD_REMOTE> : EventArgs<DeviceInfo> {
};
// Out: the number of modules found.
template <> struct EventTraits<MSG_SEARCH_REMOTE> : EventArgs<const SearchRemoteRequest, int> {
};
// To the searching dialog: the channel now searched.
template <> struct EventTraits<MSG_SEARCH_CHANNEL> : EventArgs<const int> {
};
template <> struct EventTraits<MSG_CLEAR_REMOTE> : EventArgs<> {
};
// The module handle.
template <> struct EventTraits<MSG_DELETE_REMOTE> : EventArgs<const int> {
};
