// Network data frames (A5 ... 5A) of a QORNET network: routes and data.
#include "zigbee_responder.h"

#include "diagnostics.h"

#include <algorithm>

namespace radiosim {

namespace {

// Upper bound on the hop count that setRoute accepts; a request naming more hops gets the failure
// status and leaves the stored route as it was.
constexpr size_t kMaxHops = 20;

// A5, length, status, target (Ah Al), 5A: the answer to route changes and data.
Bytes statusFrame(uint8_t status, uint16_t target)
{
    // The length byte 3 counts the status and the two target bytes; for target 0x1234 the frame is
    // A5 03 status 12 34 5A.
    Bytes reply = { 0xA5, 0x03, status };
    appendBe16(reply, target);
    reply.push_back(0x5A);
    return reply;
}

} // namespace

Response ZigbeeResponder::netData(Request request)
{
    // Every network data command is dropped without a reply unless the local module works as
    // QORNET; only the diagnostic tells why.
    if (local().workType != WorkType::Qornet) {
        diagnostic("network data frames need a QORNET module");
        return Response::none();
    }
    // Byte 2 is the command. D2 and D3 share readRoute, which tells them apart, and any other
    // command gets no reply.
    switch (request[2]) {
    case 0xD1: return unicast(request);
    case 0xD2:
    case 0xD3: return readRoute(request);
    case 0xD4: return setRoute(request);
    case 0xD6: return broadcast(request);
    default: return Response::none();
    }
}

Response ZigbeeResponder::unicast(Request request)
{
    // Six bytes is the smallest frame: three header bytes, two target bytes and the closing byte.
    // Such a frame carries no data.
    if (request.size() < 6)
        return Response::none();
    uint16_t target = be16(request, 3);
    ZigbeeModule* module = reachable(target);
    RadioLink::Outcome outcome;
    // The exchange runs only for a reachable module other than the local one; otherwise `outcome`
    // keeps its default value and nothing is delivered.
    if (module && !isLocal(*module))
        outcome = airExchange(*module, target, pathTo(*module), true, "unicast");
    bool delivered = module && !isLocal(*module) && outcome.fate != RadioLink::Fate::LostOut;
    if (delivered) {
        // The payload runs from byte 5 to the byte before the last, so a 10-byte request delivers
        // 4 bytes, matching the size - 6 in the notice.
        module->keepReceived(Bytes(request.begin() + 5, request.end() - 1));
        notice("unicast for " + addressText(target) + ": received " + std::to_string(request.size() - 6) + " bytes");
    }
    // The local module reports whether the module acknowledged the data.
    bool acknowledged = delivered && outcome.fate == RadioLink::Fate::Answered;
    // The failure status covers both cases: data that never arrived, and data that arrived without
    // being answered.
    Response response = Response::reply(statusFrame(acknowledged ? kStatusOk : kStatusFail, target), 2);
    // The status frame waits the exchange's delay; when no exchange ran, this is the delay of the
    // default outcome.
    response.writes.front().gapMs = outcome.delayMs;
    return response;
}

Response ZigbeeResponder::broadcast(Request request)
{
    // Everything after the command byte except the closing byte is broadcast.
    Bytes data(request.begin() + 3, request.end() - 1);
    // Starts empty and is captured by reference, so every call of the path lambda during this
    // broadcast works on the same optional tree.
    std::optional<RouteTree> tree;
    broadcastData(onCurrentChannel(false), data, [&](const ZigbeeModule& m) { return pathTo(tree, m); });
    return Response::none();
}

// Reply: A5, length, command, target (2), own address (2), 00, hop count, hops, 5A.
Response ZigbeeResponder::readRoute(Request request)
{
    if (request.size() < 6)
        return Response::none();
    uint16_t target = be16(request, 3);
    std::vector<uint16_t> hops;
    // D3 takes the path from the route tree, D2 the route stored by setRoute; a target with no
    // stored route gets a reply with zero hops.
    if (request[2] == 0xD3) {
        hops = routeTree().path(target);
    } else if (auto it = local().routes.find(target); it != local().routes.end()) {
        hops = it->second;
    }
    // Seven fixed bytes (command, target, own address, status, count) plus two per hop; three hops
    // give a length byte of 13.
    Bytes reply = { 0xA5, static_cast<uint8_t>(7 + 2 * hops.size()), request[2] };
    appendBe16(reply, target);
    appendBe16(reply, local().address());
    reply.push_back(kStatusOk);
    reply.push_back(static_cast<uint8_t>(hops.size()));
    for (uint16_t hop : hops)
        appendBe16(reply, hop);
    reply.push_back(0x5A);
    return Response::reply(std::move(reply));
}

Response ZigbeeResponder::setRoute(Request request)
{
    if (request.size() < 7)
        return Response::none();
    uint16_t target = be16(request, 3);
    // Byte 5 is the hop count, and byte 1 must equal 2 * count + 4, so two hops need a length of
    // 8. A locked local module refuses every route.
    size_t count = request[5];
    bool accepted = count <= kMaxHops && request[1] == 2 * count + 4 && !local().locked();
    if (accepted) {
        // operator[] creates the entry for a new target and clear() drops any older route. A count
        // of 0 stores an empty route.
        std::vector<uint16_t>& hops = local().routes[target];
        hops.clear();
        for (size_t i = 0; i < count; ++i)
            hops.push_back(be16(request, 6 + 2 * i));
        notice("route to " + addressText(target) + ": " + std::to_string(count) + " hops");
    }
    return Response::reply(statusFrame(accepted ? kStatusOk : kStatusFail, target), 2);
}

} // namespace radiosim
