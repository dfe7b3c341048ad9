/*
 * Runs neighbour-topology searches, by one address or by broadcast, and sends the found nodes to
 * the topology window as MSG_TOPOLOGY_RESULT. Results are sent even after a failure, as an empty
 * or partial list. The stop message is passed to the device session.
 */
#include "controllers/topology/topology_controller.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "controllers/common/device_context.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"

namespace {

// The broadcast search has room for at most this many nodes.
constexpr int kTopologyCapacity = 255;
constexpr uint8_t kNeighbourCoordinator = 2;
constexpr uint8_t kNeighbourOther = 1;

// The neighbour count is clamped to the array size; a neighbour at address 0 is marked
// `kNeighbourCoordinator`, and any other is marked `kNeighbourOther`.
TopologyNodeInfo convertNode(const TopologyNode& node)
{
    TopologyNodeInfo info;
    info.addr = node.address;
    info.type = node.nodeInfo;
    const uint32_t count = std::min<uint32_t>(node.neighbourCount, std::size(node.neighbours));
    for (uint32_t i = 0; i < count; ++i) {
        const auto& n = node.neighbours[i];
        info.neighbours.push_back({ n.address, n.address == 0 ? kNeighbourCoordinator : kNeighbourOther, n.lqi });
    }
    return info;
}

} // namespace

CTopologyController::CTopologyController(CDeviceContext& device)
    : m_device(device)
{
    m_events.On<MSG_TOPOLOGY_BY_ADDR>(&CTopologyController::onByAddress);
    m_events.On<MSG_TOPOLOGY_BROADCAST>(&CTopologyController::onBroadcast);
    m_events.On<MSG_TOPOLOGY_STOP>(&CTopologyController::onStop);
}

void CTopologyController::onByAddress(int address, int timeoutMs)
{
    // Status 0 means a node was found; any other value means none.
    int status = 1; // not found
    auto node = std::make_unique<TopologyNode>();
    // The node is allocated on the heap and zeroed before the search fills it.
    std::memset(node.get(), 0, sizeof *node);
    if (!m_device.Api().SearchTopologyByAddr(static_cast<uint16_t>(address & 0xFFFF), node.get(), timeoutMs, &status)) {
        m_device.Show(m_device.FailureA("tip_topology_search_fail"), MessageIcon::Error);
        // A failed call forces "not found" whatever status the API left.
        status = 1;
    }
    std::vector<TopologyNodeInfo> nodes;
    if (status == 0)
        nodes.push_back(convertNode(*node));
    // The window always gets a result: one node, or an empty list.
    m_device.Hub().Send<MSG_TOPOLOGY_RESULT>(WND_TOPOLOGY, nodes);
}

void CTopologyController::onBroadcast(int timeoutMs)
{
    // All slots are allocated up front because the API fills up to `kTopologyCapacity` nodes.
    std::vector<TopologyNode> found(kTopologyCapacity);
    int count = 0;
    if (!m_device.Api().SearchTopologyByBroadcast(found.data(), kTopologyCapacity, timeoutMs, &count))
        m_device.Show(m_device.FailureA("tip_topology_search_fail"), MessageIcon::Error);
    std::vector<TopologyNodeInfo> nodes;
    // Even after a failure, whatever count the API reported is used, clamped to 0..255.
    for (int i = 0; i < std::clamp(count, 0, kTopologyCapacity); ++i)
        nodes.push_back(convertNode(found[static_cast<size_t>(i)]));
    m_device.Hub().Send<MSG_TOPOLOGY_RESULT>(WND_TOPOLOGY, nodes);
}

void CTopologyController::onStop()
{
    // Only forwards to the session; the search itself runs elsewhere.
    m_device.Session().StopTopologySearch();
}
