// CPU used by an open serial link with nothing to read: the reader thread must
// sleep in the kernel, not poll.
#include "pty_pair.h"
#include "serial_params.h"
#include "transport/CConnectCom.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
// Sums user and system CPU time of the whole process, so every thread the open link runs is
// counted; seconds and microseconds are added separately and the microsecond total is scaled down
// to seconds.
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
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    testsupport::PtyPair pty;
    ConnectParam p = testsupport::serialConnectParam(pty.slavePath(), 2000, 20);
    radiocore::CConnectCom link;
    if (!pty.ok() || !link.Open(&p)) {
        std::fprintf(stderr, "cannot open the pseudo-terminal\n");
        return 1;
    }
    // Counting starts only after Open succeeded, so opening costs nothing here, and since the main
    // thread just sleeps, nearly all CPU measured belongs to the link.
    double before = cpuSeconds();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = cpuSeconds() - before;
    // Example: 5 ms of CPU over 10 s of wall time prints 0.0500 % of one core.
    std::printf("idle serial link for %.1f s: %.3f ms CPU = %.4f %% of one core (target < 1 %%)\n", wall, cpu * 1000,
        100.0 * cpu / wall);
    return 0;
}
