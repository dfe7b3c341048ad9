/*
 * Generates a random ZigBee mesh from MeshParams, and reads or writes those parameters as scenario
 * JSON. generateMesh asks routerCount how many non-coordinator addresses are routers, then passes
 * addresses 1, 2, … to a Placer, routers first. The Placer keeps the coordinator at the centre of
 * a square site. It places each new station at random until that station links with an earlier
 * router or, for an end device, finds a parent with room. The stations then become ZigbeeModule
 * objects through makeNode, and relinkMesh recomputes neighbour tables and parents from the final
 * places.
 */
#include "mesh.h"

#include "mesh_radio.h"

#include "json_object.h"
#include "propagation.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <queue>

namespace radiosim {

namespace {

constexpr double kNodesInRange = 20; // how crowded the site is: about this many nodes hear each other
// How many uniformly random places a station gets before placeUntil switches to places near an
// existing station.
constexpr int kPlacementTries = 30;
constexpr double kCloseFactor = 0.3; // of the range: a place that surely links

// Holds the stations placed so far: routers (coordinator first) apart from end devices, plus a
// count of end-device children per router. A station is kept only once it passes its accept test,
// so each later station can rely on the earlier ones being connected.
class Placer {
public:
    Placer(const MeshParams& params)
        : m_seed(params.seed)
        , m_random(mixSeed(params.seed, 0x6D657368))
        , m_side(linkRange() * std::sqrt(static_cast<double>(params.nodes) * std::numbers::pi / kNodesInRange))
    {
        // The coordinator, address 0, sits fixed at the centre with no accept test, and gets a
        // child counter so end devices may join it.
        m_routers.push_back({ 0, { m_side / 2, m_side / 2 } });
        m_children.push_back(0);
    }

    // A router links with one placed before it, so the routers form one network.
    void addRouter(uint16_t address)
    {
        Station s { address, {} };
        auto accept = [&] {
            return std::any_of(
                m_routers.begin(), m_routers.end(), [&](const Station& r) { return linked(m_seed, s, r); });
        };
        // Fallback places cluster around an earlier router picked at random; the list always holds
        // at least the coordinator.
        placeUntil(s, accept, [&] { return m_routers[m_random.next() % m_routers.size()].place; });
        m_routers.push_back(s);
        m_children.push_back(0);
    }

    void addEndDevice(uint16_t address)
    {
        Station s { address, {} };
        std::vector<bool> reachable(m_routers.size(), true);
        std::optional<size_t> parent;
        // The lambda both tests and records: parent keeps the router index from the last try.
        // Every router counts as reachable here because each placed router links with an earlier
        // one.
        auto accept = [&] { return (parent = chooseParent(m_seed, s, m_routers, reachable, m_children)).has_value(); };
        placeUntil(s, accept, [&] { return m_routers[roomyRouter()].place; });
        // parent holds a value here because placeUntil returns only after accept() returned true.
        ++m_children[*parent];
        m_devices.push_back(s);
    }

    std::vector<Station> stations() const
    {
        // Routers (coordinator at index 0) come before end devices, so with addresses handed out
        // in order, each station's index equals its address.
        std::vector<Station> all = m_routers;
        all.insert(all.end(), m_devices.begin(), m_devices.end());
        return all;
    }

private:
    // Random places on the site first; then places close to a chosen station.
    template <typename Accept, typename Near> void placeUntil(Station& s, Accept accept, Near near)
    {
        for (int i = 0; i < kPlacementTries; ++i) {
            s.place = { m_random.unit() * m_side, m_random.unit() * m_side };
            if (accept())
                return;
        }
        // This loop has no bound: each failed try halves the distance. With a link range of 100 m,
        // tries land 30 m, 15 m, 7.5 m, … from a station that near() picks afresh each time.
        for (double reach = kCloseFactor * linkRange();; reach /= 2) {
            Position centre = near();
            double angle = m_random.unit() * 2 * std::numbers::pi;
            // Clamping keeps the place on the site, which can pull it closer to the centre station
            // than reach.
            s.place = { std::clamp(centre.x + reach * std::cos(angle), 0.0, m_side),
                std::clamp(centre.y + reach * std::sin(angle), 0.0, m_side) };
            if (accept())
                return;
        }
    }

    // Picks uniformly among routers below kMaxChildren end devices; routerCount gives enough
    // routers for every end device, so the list is not empty.
    size_t roomyRouter()
    {
        std::vector<size_t> roomy;
        for (size_t r = 0; r < m_routers.size(); ++r) {
            if (m_children[r] < kMaxChildren)
                roomy.push_back(r);
        }
        return roomy[m_random.next() % roomy.size()];
    }

    uint64_t m_seed;
    Random m_random;
    double m_side;
    std::vector<Station> m_routers; // the coordinator first
    // End devices joined to each router, index-aligned with m_routers; routers themselves are not
    // counted.
    std::vector<size_t> m_children;
    std::vector<Station> m_devices;
};

// The role value indexes kNames directly. The coordinator keeps the plain name; others get their
// address as four upper-case hex digits, so a router at 0x002A becomes Router-002A.
std::string nodeName(uint8_t role, uint16_t address)
{
    static const char* const kNames[] = { "Device", "Router", "Coordinator" };
    char text[24];
    // For the coordinator the format uses only the name, and snprintf ignores the extra address
    // argument.
    std::snprintf(text, sizeof(text), role == kRoleCoordinator ? "%s" : "%s-%04X", kNames[role], address);
    return text;
}

// Builds the node as scenario JSON and parses it with readZigbeeModule, like a module from a file;
// workSetting takes the role number, and the last argument is true only for the coordinator.
ZigbeeModule makeNode(const MeshParams& params, const Station& s, uint8_t role)
{
    Json::Value node(Json::objectValue);
    node["workType"] = workTypeInfo(params.workType).name;
    node["role"] = role == kRoleCoordinator ? "coordinator" : role == kRoleRouter ? "router" : "enddevice";
    node["name"] = nodeName(role, s.address);
    node["address"] = s.address;
    node["channel"] = params.channel;
    node["panId"] = params.panId;
    node["workSetting"] = role;
    node["position"].append(s.place.x);
    node["position"].append(s.place.y);
    return readZigbeeModule(node, "mesh", role == kRoleCoordinator);
}

// With fewer than two nodes only the coordinator exists, so there are no routers.
size_t routerCount(const MeshParams& params)
{
    if (params.nodes < 2)
        return 0;
    size_t others = params.nodes - 1;
    // Rounds to the nearest count: 99 others at 30 % gives (2970 + 50) / 100 = 30.
    size_t wanted = (others * params.routerPercent + 50) / 100;
    // Enough routers to give every end device a place as a child.
    size_t needed = (others + kMaxChildren) / (kMaxChildren + 1);
    // At least one router when anyone besides the coordinator exists, and never more than all of
    // them; routerPercent 0 with 100 nodes gives 6.
    return std::min(others, std::max({ wanted, needed, size_t { 1 } }));
}

} // namespace

// Each key falls back to its MeshParams default when absent and is range-checked by JsonObject;
// the seed comes from the caller. rejectUnknownKeys runs last, after every known key has been
// taken.
MeshParams readMeshParams(JsonObject& obj, uint64_t seed)
{
    MeshParams p;
    p.seed = seed;
    p.nodes = static_cast<size_t>(obj.number("nodes", 1, kMaxMeshNodes, static_cast<long long>(p.nodes)));
    std::string type = obj.text("workType", 16, "QorMesh");
    if (type != "QorMesh" && type != "QORNET")
        throw ScenarioError(obj.where("workType") + ": a mesh is QorMesh or QORNET");
    p.workType = *workTypeFromName(type);
    p.channel = static_cast<uint8_t>(obj.number("channel", kFirstChannel, kLastChannel, p.channel));
    p.panId = static_cast<uint16_t>(obj.number("panId", 0, 0xFFFF, p.panId));
    p.routerPercent = static_cast<unsigned>(obj.number("routerPercent", 0, 100, p.routerPercent));
    obj.rejectUnknownKeys();
    return p;
}

Json::Value meshParamsJson(const MeshParams& p)
{
    Json::Value json(Json::objectValue);
    json["nodes"] = static_cast<Json::UInt64>(p.nodes);
    json["workType"] = workTypeInfo(p.workType).name;
    json["channel"] = p.channel;
    json["panId"] = p.panId;
    json["routerPercent"] = p.routerPercent;
    return json;
}

// Addresses 1 to routers become routers and the rest end devices; stations() returns them in
// address order, so index i gets its role by the same split. The parents the Placer chose only
// steer placement: relinkMesh, with no overrides, recomputes tables and parents from the final
// places.
std::vector<ZigbeeModule> generateMesh(const MeshParams& params)
{
    Placer placer(params);
    size_t routers = routerCount(params);
    for (size_t a = 1; a < params.nodes; ++a) {
        if (a <= routers)
            placer.addRouter(static_cast<uint16_t>(a));
        else
            placer.addEndDevice(static_cast<uint16_t>(a));
    }
    std::vector<ZigbeeModule> modules;
    std::vector<Station> stations = placer.stations();
    for (size_t i = 0; i < stations.size(); ++i) {
        uint8_t role = i == 0 ? kRoleCoordinator : i <= routers ? kRoleRouter : kRoleEndDevice;
        modules.push_back(makeNode(params, stations[i], role));
    }
    relinkMesh(modules, MeshPlan { params, {} });
    return modules;
}

} // namespace radiosim
