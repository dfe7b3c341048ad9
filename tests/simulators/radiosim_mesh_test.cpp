// Generated meshes, in-process: every node reaches the coordinator, the LQI
// falls with distance, the topology stream respects the frame limits, the same
// seed gives the same mesh, and changes show in the next scan.
#include "radiosim_inprocess.h"

#include <cmath>
#include <map>

namespace radiosimtest {
namespace {

using radiosim::Bytes;

// One node's entry in the scan: the tests treat role 0 as an end device, and neighbours maps each
// neighbour's address to its LQI.
struct Report {
    uint16_t address;
    uint8_t role;
    uint16_t parent;
    std::map<uint16_t, uint8_t> neighbours;
};

// A network built from radiosim's generated mesh scenario, with the node count, mesh type and seed
// given.
class Mesh : public InProcessNetwork {
public:
    explicit Mesh(size_t nodes, const std::string& type = "QorMesh", uint64_t seed = 1)
        : InProcessNetwork(radiosim::meshScenario(nodes, type), seed)
    {
    }

    // The broadcast topology scan, as consecutive node reports.
    std::map<uint16_t, Report> scan()
    {
        // request joins all writes of the answer, so the reports of the whole scan arrive as one
        // stream.
        Bytes stream = request("DE DF EF F5 FF FF 01");
        std::map<uint16_t, Report> reports;
        // A report has 10 fixed bytes (address at 4, role at 6, parent at 7, neighbour count at 9)
        // then 3 bytes per neighbour; with 2 neighbours the next report starts 16 bytes on.
        for (size_t at = 0; at + 10 <= stream.size();) {
            // Every report starts with DE DF; a wrong step through the stream shows up here.
            EXPECT_EQ(radiosim::be16(stream, at), 0xDEDF);
            Report r { radiosim::be16(stream, at + 4), stream[at + 6], radiosim::be16(stream, at + 7), {} };
            size_t count = stream[at + 9];
            for (size_t i = 0; i < count; ++i)
                r.neighbours[radiosim::be16(stream, at + 10 + 3 * i)] = stream[at + 12 + 3 * i];
            // A repeated address would replace the earlier report, so the size check in the test
            // also catches duplicates.
            reports[r.address] = r;
            at += 10 + 3 * count;
        }
        return reports;
    }
};

// Straight-line distance between the first two coordinates of the two modules' positions.
double distanceOf(const Json::Value& a, const Json::Value& b)
{
    return std::hypot(a["position"][0].asDouble() - b["position"][0].asDouble(),
        a["position"][1].asDouble() - b["position"][1].asDouble());
}

TEST(RadiosimMesh, EveryNodeReachesTheCoordinatorAndTheScanRespectsTheFrameLimits)
{
    struct Case {
        size_t nodes;
        const char* type;
    };
    // Three QorMesh sizes up to 1000 nodes and one QORNET mesh, each from seed 1.
    for (const Case& c :
        { Case { 100, "QorMesh" }, Case { 500, "QorMesh" }, Case { 1000, "QorMesh" }, Case { 300, "QORNET" } }) {
        SCOPED_TRACE(std::to_string(c.nodes) + " " + c.type);
        Mesh mesh(c.nodes, c.type);
        std::map<uint16_t, Json::Value> modules = mesh.modules();
        ASSERT_EQ(modules.size(), c.nodes);
        std::map<uint16_t, Report> reports = mesh.scan();
        // Each of the generated modules must report exactly once in the scan.
        ASSERT_EQ(reports.size(), c.nodes) << "every node reports once";

        std::vector<std::pair<double, int>> links; // distance, LQI
        for (const auto& [address, report] : reports) {
            const Json::Value& node = modules.at(address);
            // No report lists more than 32 neighbours.
            EXPECT_LE(report.neighbours.size(), 32u);
            if (report.role == 0) {
                EXPECT_EQ(report.neighbours.size(), 1u) << "an end device lists its parent";
            }
            int hops = 0;
            // Walks the parent chain up to the coordinator at address 0; the hop cap makes a
            // parent loop end instead of spinning forever.
            for (uint16_t at = address; at != 0 && hops <= 20; ++hops) {
                ASSERT_TRUE(modules.at(at)["parent"].isUInt()) << "node " << at << " is cut off";
                at = static_cast<uint16_t>(modules.at(at)["parent"].asUInt());
                // reports.at throws if a parent never reported, which fails the test as well.
                ASSERT_TRUE(reports.at(at).role != 0) << "parents are routers";
            }
            EXPECT_LE(hops, 20);
            // The coordinator is skipped because it has no parent to compare.
            if (address != 0) {
                EXPECT_EQ(report.parent, node["parent"].asUInt());
            }
            for (const auto& [other, lqi] : report.neighbours)
                links.push_back({ distanceOf(node, modules.at(other)), lqi });
        }
        std::sort(links.begin(), links.end());
        // Compares the mean LQI of the nearest quarter of links with that of the farthest quarter;
        // the near mean must be more than 40 higher.
        size_t quarter = links.size() / 4;
        double nearLqi = 0, farLqi = 0;
        for (size_t i = 0; i < quarter; ++i) {
            nearLqi += links[i].second;
            farLqi += links[links.size() - 1 - i].second;
        }
        EXPECT_GT(nearLqi / quarter, farLqi / quarter + 40) << "LQI falls with distance";
        // Links sort by distance first, so this is the LQI of the shortest link, which must be at
        // least 30.
        EXPECT_GE(links.front().second, 30);

        if (std::string(c.type) == "QORNET") {
            const Json::Value routes = mesh.state()["local"]["routes"];
            EXPECT_EQ(routes.size(), c.nodes - 1) << "the coordinator has a route to every node";
            // For a QORNET mesh, byte 8 of the answer about node 0x0063 must equal the length of
            // that node's route in the coordinator's state.
            Bytes reply = mesh.request("A5 03 D2 00 63 5A");
            ASSERT_GT(reply.size(), 9u);
            EXPECT_EQ(reply[8], routes["0x0063"].size());
        }
    }
}

TEST(RadiosimMesh, TheSameSeedGivesTheSameMesh)
{
    // The compacted state is compared as text, so any difference in the generated mesh shows up.
    std::string first = radiosim::compactJson(Mesh(200, "QorMesh", 7).state());
    EXPECT_EQ(radiosim::compactJson(Mesh(200, "QorMesh", 7).state()), first);
    EXPECT_NE(radiosim::compactJson(Mesh(200, "QorMesh", 8).state()), first);
}

TEST(RadiosimMesh, ChangesBetweenTwoScansShowInTheSecond)
{
    Mesh mesh(100);
    std::map<uint16_t, Report> before = mesh.scan();
    // The neighbour of the coordinator with the lowest address, taken as the router to remove.
    const uint16_t router = before.at(0).neighbours.begin()->first; // a neighbour of the coordinator
    uint16_t device = 0;
    for (const auto& [address, report] : before) {
        // An end device whose parent is not that router is taken for the link and move changes
        // below.
        if (report.role == 0 && report.parent != router) {
            device = address;
            break;
        }
    }
    // Address 0 means no such device was found.
    ASSERT_NE(device, 0);

    EXPECT_EQ(mesh.command("mesh remove " + std::to_string(router)), "ok");
    // Adds a link between the coordinator and the device with an LQI of 77, which the next scan
    // must show.
    EXPECT_EQ(mesh.command("mesh link 0 " + std::to_string(device) + " 77"), "ok");
    Json::Value far = mesh.modules().at(device);
    // Moves the device to position (0.5, 0.25).
    EXPECT_EQ(mesh.command("mesh move " + std::to_string(device) + " 0.5 0.25"), "ok");
    std::map<uint16_t, Report> after = mesh.scan();

    EXPECT_FALSE(after.count(router)) << "a removed node does not report";
    for (const auto& [address, report] : after)
        EXPECT_FALSE(report.neighbours.count(router)) << address << " still lists the removed node";
    EXPECT_EQ(after.at(0).neighbours.at(device), 77) << "the LQI set by hand";
    EXPECT_NE(after.at(device).neighbours, before.at(device).neighbours) << "a moved node hears others";
    EXPECT_EQ(mesh.modules().at(device)["position"][0].asDouble(), 0.5);

    EXPECT_EQ(mesh.command("mesh restore " + std::to_string(router)), "ok");
    // After restore the router reports the same neighbours as before its removal.
    EXPECT_EQ(mesh.scan().at(router).neighbours, before.at(router).neighbours);
    EXPECT_EQ(mesh.command("mesh remove 0"), "error the local module is always there");
    EXPECT_EQ(mesh.command("mesh move 0x9999 1 1").rfind("error ", 0), 0u);
    // An LQI of 256 does not fit in a byte, so the command is refused with an answer that begins
    // as shown.
    EXPECT_EQ(mesh.command("mesh link 1 2 256").rfind("error mesh move", 0), 0u) << "usage";
}

} // namespace
} // namespace radiosimtest
