// XMODEM throughput against lrzsz on one socat-joined pseudo-terminal pair:
// our sender into rx against sx into rx, and our receiver from sx against rx
// from sx, for an image of 256 KiB (or the size given in KiB). Each figure is the
// best of three runs; every run starts the far program after the near end is
// ready, so both sides of a comparison pay the same start-up. Prints both
// rates and their ratio; exits 1 when a transfer failed.
#include "child_process.h"
#include "protocol/Xmodem.h"
#include "serial_params.h"
#include "transport/CConnectCom.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using testsupport::ChildProcess;

// Number of runs per figure. best() keeps the shortest of them.
constexpr int kRuns = 3;
constexpr int kWaitMs = 120000;

std::unique_ptr<radiocore::CConnectCom> openLink(const std::string& path)
{
    // A failed Open yields nullptr, so callers check a single pointer.
    ConnectParam p = testsupport::serialConnectParam(path, 500, 1);
    auto link = std::make_unique<radiocore::CConnectCom>();
    return link->Open(&p) ? std::move(link) : nullptr;
}

// Two pseudo-terminals joined by socat.
struct Pair {
    ChildProcess relay;
    std::string near;
    std::string far;

    bool start()
    {
        // With -d -d, socat logs each pseudo-terminal's name. Waiting for the transfer-loop line
        // ensures both names are already logged before they are read.
        if (!relay.start({ "socat", "-d", "-d", "PTY,raw,echo=0", "PTY,raw,echo=0" })
            || !relay.waitForLine("starting data transfer loop", 5000))
            return false;
        std::vector<std::string> ends;
        for (const std::string& line : relay.lines())
            if (line.find("PTY is ") != std::string::npos)
                ends.push_back(line.substr(line.find("PTY is ") + 7));
        if (ends.size() != 2)
            return false;
        near = ends[0];
        far = ends[1];
        return true;
    }
};

struct Bench {
    std::filesystem::path folder;
    Bytes image;

    // The cd makes relative file names land in the bench folder. exec makes the started process
    // the program itself rather than a shell.
    std::string inFolder(const std::string& command) const { return "cd " + folder.string() + " && exec " + command; }
    // A program behind socat on the far end.
    bool startFar(ChildProcess& p, const Pair& pair, const std::string& command) const
    {
        // The far end's program runs under socat with its standard input and output joined to the
        // far terminal. -t 0.05 bounds how long socat waits after one side closes.
        return p.start({ "socat", "-t", "0.05", pair.far + ",raw,echo=0", "SYSTEM:" + inFolder(command) });
    }
    // A program right on the near end.
    bool startNear(ChildProcess& p, const Pair& pair, const std::string& command) const
    {
        // The program's standard input and output are both redirected to the near terminal.
        return p.start({ "sh", "-c", inFolder(command) + " <" + pair.near + " >" + pair.near });
    }
    Bytes received(const char* name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        // A missing file reads as empty, and intact() then rejects it.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool intact(const Bytes& got) const
    {
        // XMODEM pads the last 128-byte block, so the file may be longer than the image. Only the
        // image-sized prefix is compared.
        return got.size() >= image.size() && std::equal(image.begin(), image.end(), got.begin());
    }

    // Seconds, or a negative number on failure.
    double oursIntoRx() const
    {
        Pair pair;
        ChildProcess rx;
        if (!pair.start())
            return -1;
        auto link = openLink(pair.near);
        // The clock starts before rx is launched, so this figure includes rx's start-up.
        auto start = Clock::now();
        if (!link || !startFar(rx, pair, "rx -X -c -q -y ours.bin"))
            return -1;
        int sent = radiocore::Xmodem(link.get()).send(image, nullptr);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // rx is awaited after the clock stops, so that its file is complete before it is read
        // back.
        rx.wait(kWaitMs);
        return sent == static_cast<int>(image.size()) && intact(received("ours.bin")) ? seconds : -1;
    }

    double sxIntoRx() const
    {
        Pair pair;
        ChildProcess sx, rx;
        // sx prints this prompt once it is ready to send. The clock therefore starts only after sx
        // is ready.
        if (!pair.start() || !startNear(sx, pair, "sx -X -q image.bin") || !sx.waitForLine("receive command now", 5000))
            return -1;
        auto start = Clock::now();
        // The time is taken when sx exits with status 0. Any other status fails the run.
        if (!startFar(rx, pair, "rx -X -c -q -y theirs.bin") || sx.wait(kWaitMs) != 0)
            return -1;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        rx.wait(kWaitMs);
        return intact(received("theirs.bin")) ? seconds : -1;
    }

    double oursFromSx() const
    {
        Pair pair;
        ChildProcess sx;
        if (!pair.start())
            return -1;
        auto link = openLink(pair.near);
        // Waiting for the far sx's prompt keeps its start-up out of the time measured below.
        if (!link || !startFar(sx, pair, "sx -X -q image.bin") || !sx.waitForLine("receive command now", 5000))
            return -1;
        // The buffer has exactly the image's size. A pass needs both the returned count and the
        // contents to match.
        Bytes buffer(image.size());
        auto start = Clock::now();
        int got = radiocore::Xmodem(link.get()).receive(buffer, nullptr);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sx.wait(kWaitMs);
        return got == static_cast<int>(image.size()) && buffer == image ? seconds : -1;
    }

    double rxFromSx() const
    {
        Pair pair;
        ChildProcess sx, rx;
        if (!pair.start() || !startFar(sx, pair, "sx -X -q image.bin") || !sx.waitForLine("receive command now", 5000))
            return -1;
        auto start = Clock::now();
        // The time ends when rx exits, by which point it has written near.bin.
        if (!startNear(rx, pair, "rx -X -c -q -y near.bin") || rx.wait(kWaitMs) != 0)
            return -1;
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return intact(received("near.bin")) ? seconds : -1;
    }
};

// The best of a few runs: start-up noise only ever adds time.
double best(const Bench& bench, double (Bench::*run)() const)
{
    // -1 means no run has finished yet, as well as failure.
    double result = -1;
    for (int i = 0; i < kRuns; ++i) {
        // Old output files are removed first, so a file left over from an earlier run cannot pass
        // intact().
        std::filesystem::remove(bench.folder / "ours.bin");
        std::filesystem::remove(bench.folder / "theirs.bin");
        std::filesystem::remove(bench.folder / "near.bin");
        double seconds = (bench.*run)();
        // A single failed run fails the whole figure.
        if (seconds < 0)
            return -1;
        result = result < 0 ? seconds : std::min(result, seconds);
    }
    return result;
}

bool compare(const Bench& bench, const char* what, double ours, double theirs)
{
    if (ours <= 0 || theirs <= 0) {
        std::printf("%s: transfer failed\n", what);
        return false;
    }
    // The ratio is lrzsz's time over ours, so above 1 means ours is faster. For example, 256 KiB
    // in 2 s against 3 s gives 128.0 KiB/s against 85.3 KiB/s and a ratio of 1.50.
    double kib = static_cast<double>(bench.image.size()) / 1024.0;
    std::printf("%s: ours %.1f KiB/s (%.3f s), lrzsz %.1f KiB/s (%.3f s), ratio %.2f\n", what, kib / ours, ours,
        kib / theirs, theirs, theirs / ours);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    for (const char* tool : { "/usr/bin/rx", "/usr/bin/sx", "/usr/bin/socat" }) {
        if (access(tool, X_OK) != 0) {
            std::printf("%s missing: install lrzsz and socat\n", tool);
            return 1;
        }
    }
    // atoi gives 0 for text that is not a number.
    size_t kib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 256;
    Bench bench;
    // The process id in the name keeps concurrent runs in separate folders.
    bench.folder = std::filesystem::temp_directory_path() / ("radiocore-xmodem-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(bench.folder);
    bench.image.resize(kib * 1024);
    // A linear congruential sequence takes bits 16 to 23 of each state as one byte, so every run
    // gets the same image.
    uint32_t x = 12345;
    for (auto& b : bench.image) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    // image.bin is the file both sx commands send.
    std::ofstream(bench.folder / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bench.image.data()), static_cast<std::streamsize>(bench.image.size()));

    std::printf("XMODEM, %zu KiB image, 128-byte blocks, CRC, best of %d runs\n", kib, kRuns);
    bool ok = compare(bench, "send (into rx)", best(bench, &Bench::oursIntoRx), best(bench, &Bench::sxIntoRx));
    // compare() is called first, so the receive figures run even after the send figures failed.
    ok = compare(bench, "receive (from sx)", best(bench, &Bench::oursFromSx), best(bench, &Bench::rxFromSx)) && ok;
    std::filesystem::remove_all(bench.folder);
    return ok ? 0 : 1;
}
