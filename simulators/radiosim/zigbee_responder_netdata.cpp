// Network data frames (A5 ... 5A) of a QORNET network: routes and data.
#include "zigbee_responder.h"

#include "diagnostics.h"

#include <algorithm>
#include <map>
#include <queue>

namespace radiosim {

namespace {

constexpr size_t kMaxHops = 20;

// A5, length, status, target (Ah Al), 5A: the answer to route changes and data.
Bytes statusFrame(uint8_t status, uint16_t target)
{
    Bytes reply = { 0xA5, 0x03, status };
    appendBe16(reply, target);
    reply.push_back(0x5A);
    return reply;
}

} // namespace

Response ZigbeeResponder::netData(Request request)
{
    if (local().workType != WorkType::Qornet) {
        diagnostic("network data frames need a QORNET module");
        return Response::none();
    }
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
    if (request.size() < 6)
        return Response::none();
    uint16_t target = be16(request, 3);
    ZigbeeModule* module = reachable(target);
    bool delivered = module && !isLocal(*module);
    if (delivered)
        module->keepReceived(Bytes(request.begin() + 5, request.end() - 1));
    return Response::reply(statusFrame(delivered ? kStatusOk : kStatusFail, target), 2);
}

Response ZigbeeResponder::broadcast(Request request)
{
    Bytes data(request.begin() + 3, request.end() - 1);
    for (ZigbeeModule* module : onCurrentChannel(false))
        module->keepReceived(data);
    return Response::none();
}

// Reply: A5, length, command, target (2), own address (2), 00, hop count, hops, 5A.
Response ZigbeeResponder::readRoute(Request request)
{
    if (request.size() < 6)
        return Response::none();
    uint16_t target = be16(request, 3);
    std::vector<uint16_t> hops;
    if (request[2] == 0xD3) {
        hops = detectRoute(target);
    } else if (auto it = local().routes.find(target); it != local().routes.end()) {
        hops = it->second;
    }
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
    size_t count = request[5];
    bool accepted = count <= kMaxHops && request[1] == 2 * count + 4 && !local().locked();
    if (accepted) {
        std::vector<uint16_t>& hops = local().routes[target];
        hops.clear();
        for (size_t i = 0; i < count; ++i)
            hops.push_back(be16(request, 6 + 2 * i));
    }
    return Response::reply(statusFrame(accepted ? kStatusOk : kStatusFail, target), 2);
}

// The shortest way through the neighbour links of the nodes on the channel:
// the relaying nodes and the target itself, or nothing when it is out of reach.
std::vector<uint16_t> ZigbeeResponder::detectRoute(uint16_t target)
{
    std::map<uint16_t, std::vector<uint16_t>> links;
    for (const ZigbeeModule* node : onCurrentChannel(true)) {
        for (const auto& n : node->neighbours) {
            links[node->address()].push_back(n.address);
            links[n.address].push_back(node->address());
        }
    }
    uint16_t start = local().address();
    std::map<uint16_t, uint16_t> cameFrom { { start, start } };
    std::queue<uint16_t> open;
    open.push(start);
    while (!open.empty() && !cameFrom.count(target)) {
        uint16_t at = open.front();
        open.pop();
        for (uint16_t next : links[at]) {
            if (cameFrom.count(next) || !reachable(next))
                continue;
            cameFrom[next] = at;
            open.push(next);
        }
    }
    std::vector<uint16_t> path;
    if (!cameFrom.count(target) || target == start)
        return path;
    for (uint16_t at = target; at != start; at = cameFrom[at])
        path.push_back(at);
    std::reverse(path.begin(), path.end());
    if (path.size() > kMaxHops)
        path.clear();
    return path;
}

} // namespace radiosim
