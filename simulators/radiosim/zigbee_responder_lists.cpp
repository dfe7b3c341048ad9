// Groups, black list and white list of a QorMesh module.
#include "zigbee_responder.h"

#include "diagnostics.h"
#include "reply_helpers.h"

#include <algorithm>

namespace radiosim {

namespace {

// List operations as the requests carry them.
constexpr uint8_t kListGet = 0;
constexpr uint8_t kListAdd = 1;
constexpr uint8_t kListClear = 2;
constexpr uint8_t kListDelete = 3;

// Applies one list operation. An added entry that matches an existing one
// (same()) replaces it. Returns the status byte.
template <typename T, typename Same>
uint8_t changeList(std::vector<T>& list, uint8_t operation, const T& entry, bool locked, size_t capacity, Same same)
{
    if (operation == kListGet)
        return kStatusOk;
    if (locked)
        return kStatusFail;
    auto found = std::find_if(list.begin(), list.end(), [&](const T& e) { return same(e, entry); });
    switch (operation) {
    case kListAdd:
        if (found != list.end())
            *found = entry;
        else if (list.size() < capacity)
            list.push_back(entry);
        else
            return kStatusFail;
        return kStatusOk;
    case kListClear: list.clear(); return kStatusOk;
    case kListDelete:
        if (found == list.end())
            return kStatusFail;
        list.erase(found);
        return kStatusOk;
    default: return kStatusFail;
    }
}

// "groups of 0x0000: add, 2 entries", for every change the module made.
void noteList(const char* list, const ZigbeeModule& m, uint8_t operation, uint8_t status, size_t count)
{
    static const char* const kOperations[] = { "read", "add", "clear", "delete" };
    if (operation != kListGet && status == kStatusOk)
        notice(std::string(list) + " of " + addressText(m.address()) + ": " + kOperations[operation] + ", "
            + std::to_string(count) + " entries");
}

} // namespace

// "password switch of 0x0000: on", for every switch the module set.
Response ZigbeeResponder::changeSwitch(
    const char* name, Request request, size_t at, bool& setting, const ZigbeeModule& target)
{
    Response response = switchReply(request, at, setting, target.locked());
    if (request[at] == 0x01 && response.writes.front().bytes.back() == kStatusOk)
        notice(std::string(name) + " of " + addressText(target.address()) + ": " + (setting ? "on" : "off"));
    return response;
}

Response ZigbeeResponder::group(Request request, ZigbeeModule& target)
{
    uint8_t status = changeList(target.groups, request[6], be16(request, 7), target.locked(), kMaxGroups,
        [](uint16_t a, uint16_t b) { return a == b; });
    noteList("groups", target, request[6], status, target.groups.size());
    Bytes list = { static_cast<uint8_t>(target.groups.size()) };
    for (uint16_t g : target.groups)
        appendBe16(list, g);
    return echoReply(request, 7, status, list);
}

Response ZigbeeResponder::blacklistSwitch(Request request, ZigbeeModule& target)
{
    return changeSwitch("black list switch", request, 6, target.blacklistEnabled, target);
}

// Entries are a PAN ID and a channel mask; a delete names only the PAN ID.
Response ZigbeeResponder::blacklistChange(Request request, ZigbeeModule& target)
{
    BlacklistEntry entry { be16(request, 7), be16(request, 9) };
    uint8_t status = changeList(target.blacklist, request[6], entry, target.locked(), kMaxBlacklist,
        [](const BlacklistEntry& a, const BlacklistEntry& b) { return a.panId == b.panId; });
    noteList("black list", target, request[6], status, target.blacklist.size());
    Bytes list = { static_cast<uint8_t>(target.blacklist.size()) };
    for (const auto& e : target.blacklist) {
        appendBe16(list, e.panId);
        appendBe16(list, e.channelMask);
    }
    return echoReply(request, 7, status, list);
}

Response ZigbeeResponder::whitelistSwitch(Request request, ZigbeeModule& target)
{
    return changeSwitch("white list switch", request, 4, target.whitelistEnabled, target);
}

// Reply: operation, count (2 bytes), capacity (2 bytes), entries, status.
Response ZigbeeResponder::whitelistChange(Request request, ZigbeeModule& target)
{
    Mac mac {};
    std::copy_n(request.begin() + 5, mac.size(), mac.begin());
    uint8_t status = changeList(target.whitelist, request[4], mac, target.locked(), kMaxWhitelist,
        [](const Mac& a, const Mac& b) { return a == b; });
    noteList("white list", target, request[4], status, target.whitelist.size());
    Bytes list;
    appendBe16(list, static_cast<uint16_t>(target.whitelist.size()));
    appendBe16(list, static_cast<uint16_t>(kMaxWhitelist));
    for (const auto& entry : target.whitelist)
        append(list, entry);
    return echoReply(request, 5, status, list);
}

} // namespace radiosim
