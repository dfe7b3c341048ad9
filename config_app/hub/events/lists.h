/*
 * Request structs for the group, black list and white list events, each passed by reference as the
 * first argument with an int ok as the second. The `// out` fields are filled by the handler.
 * IHubWindow is only forward-declared: the structs carry the pointer but never use it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "hub/hub_event.h"

class IHubWindow;

// Groups, the black list and the white list of a QorMesh module.

struct GroupRequest {
    int operation = 0; // 0 get, 1 add, 2 clear, 3 delete
    uint16_t group = 0;
    IHubWindow* owner = nullptr;
    std::vector<uint16_t> result; // out
};

struct BlacklistRequest {
    int get = 0;
    int enableValue = 0;
    int operation = 0;
    uint16_t panId = 0;
    uint16_t channelMask = 0;
    std::vector<std::pair<uint16_t, uint16_t>> result; // out
    IHubWindow* owner = nullptr;
};

struct WhitelistRequest {
    int get = 0;
    int enableValue = 0;
    int operation = 0;
    // `{}` zero-fills the 8-byte address until a caller sets it.
    std::array<uint8_t, 8> mac {};
    std::vector<std::array<uint8_t, 8>> result; // out
    IHubWindow* owner = nullptr;
};

// The five ids are consecutive. all.h makes a duplicate id with another feature fail to compile.
constexpr int MSG_ALTER_GROUP = 1369;
constexpr int MSG_BLACKLIST_ENABLE = 1370;
constexpr int MSG_ALTER_BLACKLIST = 1371;
constexpr int MSG_WHITELIST_ENABLE = 1372;
constexpr int MSG_ALTER_WHITELIST = 1373;

// Each: the request and, out, ok.
template <> struct EventTraits<MSG_ALTER_GROUP> : EventArgs<GroupRequest, int> {
};
// The enable and alter events take the same argument types, so one handler signature fits both.
template <> struct EventTraits<MSG_BLACKLIST_ENABLE> : EventArgs<BlacklistRequest, int> {
};
template <> struct EventTraits<MSG_ALTER_BLACKLIST> : EventArgs<BlacklistRequest, int> {
};
// The white list events share WhitelistRequest and the same int ok, as the black list events share
// theirs.
template <> struct EventTraits<MSG_WHITELIST_ENABLE> : EventArgs<WhitelistRequest, int> {
};
template <> struct EventTraits<MSG_ALTER_WHITELIST> : EventArgs<WhitelistRequest, int> {
};
