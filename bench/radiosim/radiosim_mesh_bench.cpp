// radiosim's generated meshes: for 100, 500, 1000 and 4000 nodes (or the sizes
// given), QorMesh and QORNET, how long generating takes, what one topology scan
// of the whole network streams (reports, bytes, writes, simulated time) and how
// long the simulator needs to make it, the cost of data broadcast to every node, of a node move (tables rebuilt),
// the size of the state line, and the peak memory of the process. Exits 1 when
// a scan does not report every node.
#include "diagnostics.h"
#include "frame_parser.h"
#include "json_object.h"
#include "scenario.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using radiosim::Bytes;

constexpr size_t kReportHeader = 4; // DE DF EF F5
const Bytes kTopologyScan = { 0xDE, 0xDF, 0xEF, 0xF5, 0xFF, 0xFF, 0x01 };

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Scan {
    size_t reports = 0;
    size_t bytes = 0;
    size_t writes = 0;
    uint64_t simulatedMs = 0;
};

// Every write the network makes for these bytes from the link.
std::vector<radiosim::ReplyWrite> handleAll(radiosim::Responder& network, const Bytes& bytes)
{
    radiosim::FrameParser parser(network);
    parser.feed(bytes);
    std::vector<radiosim::ReplyWrite> writes;
    while (std::optional<radiosim::Frame> frame = parser.next(true)) {
        radiosim::Response response = network.handle(*frame, 1000);
        std::move(response.writes.begin(), response.writes.end(), std::back_inserter(writes));
    }
    return writes;
}

// The reports of one scan, counted by their header.
Scan scan(radiosim::Responder& network)
{
    Scan result;
    for (const auto& write : handleAll(network, kTopologyScan)) {
        ++result.writes;
        result.bytes += write.bytes.size();
        result.simulatedMs += write.gapMs;
        for (size_t i = 0; i + kReportHeader <= write.bytes.size(); ++i) {
            if (std::equal(kTopologyScan.begin(), kTopologyScan.begin() + kReportHeader, write.bytes.begin() + i))
                ++result.reports;
        }
    }
    return result;
}

// Data for every node: a QORNET broadcast frame, or QorMesh data in the clear
// after the broadcast address was made the destination.
size_t broadcast(radiosim::Responder& network, bool qornet)
{
    if (qornet)
        return handleAll(network, { 0xA5, 0x03, 0xD6, 0x44, 0x55, 0x5A }).size();
    return handleAll(network, { 0xDE, 0xDF, 0xEF, 0xD2, 0xFF, 0xFF }).size()
        + handleAll(network, { 0x48, 0x65, 0x6C, 0x6C, 0x6F }).size();
}

bool run(size_t nodes, const char* workType)
{
    Clock::time_point start = Clock::now();
    std::unique_ptr<radiosim::Responder> network = radiosim::makeResponder(radiosim::meshScenario(nodes, workType), {});
    double generateMs = msSince(start);

    start = Clock::now();
    Scan result = scan(*network);
    double scanMs = msSince(start);

    start = Clock::now();
    broadcast(*network, std::string(workType) == "QORNET");
    double broadcastMs = msSince(start);

    start = Clock::now();
    std::string moved = network->command("mesh", "move 0x0005 0 0").value_or("(no mesh command)");
    double moveMs = msSince(start);

    start = Clock::now();
    size_t stateBytes = radiosim::compactJson(network->state()).size();
    double stateMs = msSince(start);

    std::printf("%-7s %5zu nodes: generate %8.1f ms | scan %5zu reports %8zu bytes in %4zu writes, %6.1f s on the "
                "line, made in %7.1f ms | broadcast %7.1f ms | move %7.1f ms (%s) | state %8zu bytes in %6.1f ms\n",
        workType, nodes, generateMs, result.reports, result.bytes, result.writes, result.simulatedMs / 1000.0, scanMs,
        broadcastMs, moveMs, moved.c_str(), stateBytes, stateMs);
    return result.reports >= nodes;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> sizes = { 100, 500, 1000, 4000 };
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    }
    radiosim::muteDiagnostics(true);
    bool complete = true;
    for (const char* workType : { "QorMesh", "QORNET" }) {
        for (size_t nodes : sizes)
            complete = run(nodes, workType) && complete;
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MiB\n", usage.ru_maxrss / 1024.0);
    if (!complete)
        std::printf("a scan left nodes out\n");
    return complete ? 0 : 1;
}
