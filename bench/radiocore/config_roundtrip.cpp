// Local load + submit against radiosim over a pseudo-terminal. Prints the wall
// time, the pauses the protocol prescribes, and what is left: our overhead.
#include "RadioCore.h"
#include "child_process.h"
#include "serial_params.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Pauses the module protocol asks for in one round: the load waits 100 ms after
// the read request and 100 ms after the password query; the write resets the
// module and waits 400 ms.
constexpr double kPrescribedMsPerRound = 100 + 100 + 400;

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    testsupport::ChildProcess sim;
    // No simulated module latency: what remains beyond the pauses is ours.
    if (!sim.start({ "radiosim", "--quiet", "--latency", "0" })) {
        std::fprintf(stderr, "cannot start radiosim\n");
        return 1;
    }
    std::string line;
    if (!sim.waitForLine("radiosim ready ", 10000, &line)) {
        std::fprintf(stderr, "radiosim did not get ready\n");
        return 1;
    }
    std::string port = line.substr(line.find("ready ") + 6);
    ConnectParam p = testsupport::serialConnectParam(port, 2000, 2);
    if (!QVWL_ConnectDev(&p) || !QVWL_LoadInfo(1)) {
        std::fprintf(stderr, "cannot reach the simulated module (error %d)\n", QVWL_GetLastError());
        return 1;
    }

    double cpuBefore = cpuSeconds();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!QVWL_LoadInfo(1) || !QVWL_SubmitInfo(1)) {
            std::fprintf(stderr, "round %d failed (error %d)\n", i, QVWL_GetLastError());
            return 1;
        }
    }
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double cpuMs = (cpuSeconds() - cpuBefore) * 1000;
    double prescribed = kPrescribedMsPerRound * rounds;
    double overhead = wallMs - prescribed;
    std::printf("configuration round trip (load + submit), %d rounds over a pseudo-terminal\n", rounds);
    std::printf("  wall time            %9.1f ms  (%.1f ms per round)\n", wallMs, wallMs / rounds);
    std::printf("  prescribed pauses    %9.1f ms\n", prescribed);
    std::printf("  our overhead         %9.1f ms  = %.2f %% of the total (target < 5 %%)\n", overhead,
        100.0 * overhead / wallMs);
    std::printf("  our CPU time         %9.1f ms\n", cpuMs);
    QVWL_DisConnectDev();
    return 0;
}
