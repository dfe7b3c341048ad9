/*
 * Runs the simulator's single-threaded event loop. poll waits on the stop signals, the control
 * input and the link, with a timeout taken from the nearest due write or deadline. Received bytes
 * go either to the frame parser or to a running transfer, and the responder's answers are passed
 * through the faults, timed and queued until they fall due. Hang-ups and noise are deferred to the
 * end of each step. m_now is refreshed after each poll, and m_lingerUntil keeps transfer control
 * bytes claimed for a while after a transfer ends.
 */
#include "simulator.h"

#include "diagnostics.h"
#include "json_object.h"
#include "xmodem.h"

#include "platform/clock.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace radiosim {

namespace {

constexpr uint64_t kTransferLingerMs = 1000;
constexpr uint64_t kReopenRetryMs = 1000;
constexpr size_t kMaxControlLine = 1 << 20;

} // namespace

// Writes the file next to its place and renames it over, so a reader never sees half.
bool Simulator::saveFile(const std::string& path, const Bytes& bytes)
{
    // The pid suffix keeps two processes from sharing a temporary name; rename replaces the path
    // in one step when both are on the same file system.
    std::string temporary = path + ".tmp-" + std::to_string(getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A failed write or rename removes the temporary file and returns false, and the path keeps
    // its old content.
    if (out.fail() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Blocks SIGTERM and SIGINT so that they arrive only through the signalfd, and ignores SIGPIPE so
// that a write to a vanished peer fails instead of ending the process. The constructor calls it
// just before creating the signalfd.
const sigset_t& blockStopSignals()
{
    static sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return signals;
}

// m_parser and m_control dereference m_responder while they are constructed, so m_responder must
// be declared before them in the class.
Simulator::Simulator(
    std::unique_ptr<Link> link, std::unique_ptr<Responder> responder, FaultPlan faults, SimulatorOptions options)
    : m_link(std::move(link))
    , m_responder(std::move(responder))
    , m_faults(std::move(faults))
    , m_options(options)
    , m_parser(*m_responder)
    , m_control(*m_responder, m_faults, *this)
{
    m_signalFd = signalfd(-1, &blockStopSignals(), SFD_CLOEXEC | SFD_NONBLOCK);
    // Faults are seeded from the network seed, so a run with the same seed repeats its faults.
    m_faults.seed(m_responder->options().seed);
}

Simulator::~Simulator()
{
    if (m_signalFd >= 0)
        ::close(m_signalFd);
}

int Simulator::run()
{
    m_now = platform::monotonicMs();
    printLine("radiosim ready " + m_link->endpoint());
    while (!m_quit) {
        std::vector<pollfd> fds;
        fds.push_back({ m_signalFd, POLLIN, 0 });
        // -1 makes poll skip stdin once control input has ended while keeping the indices fixed:
        // fds[0] is the signal, fds[1] is the control input, and the link's entries follow.
        fds.push_back({ m_controlOpen ? STDIN_FILENO : -1, POLLIN, 0 });
        m_link->addPollFds(fds);
        // EINTR is not treated as an error; the loop just goes round again.
        if (poll(fds.data(), fds.size(), pollTimeout()) < 0 && errno != EINTR) {
            diagnostic("poll failed");
            return 1;
        }
        m_now = platform::monotonicMs();
        // Any event on the signalfd ends the loop with status 0, and the signal itself is never
        // read.
        if (fds[0].revents)
            break;
        if (fds[1].revents)
            readControl();
        if (m_linkBackAt && m_now >= *m_linkBackAt)
            reopenLink();
        Bytes received;
        if (!m_link->receive(received)) {
            diagnostic("the link failed");
            return 1;
        }
        if (!received.empty()) {
            m_lastReceived = m_now;
            route(received);
        }
        // The order matters. A finished transfer ends before parsing, held partial frames are
        // forced out once the line has been quiet for staleMs, due writes go out, and only then do
        // deferred hang-ups and noise happen, so writes already due leave before a hang-up clears
        // the queue.
        if (m_transfer)
            m_transfer->tick(m_now, *this);
        endFinishedTransfer();
        // Example: with staleMs 200 and the last byte at 1000, the line counts as quiet from 1200
        // on.
        parseFrames(m_now - m_lastReceived >= m_options.staleMs);
        writeDue();
        doPending();
    }
    return 0;
}

int Simulator::pollTimeout() const
{
    std::optional<uint64_t> wake = m_output.nextDue();
    // Each candidate time can only move the wake time earlier.
    auto earliest = [&wake](uint64_t at) { wake = wake ? std::min(*wake, at) : at; };
    if (m_parser.pending())
        earliest(m_lastReceived + m_options.staleMs);
    if (m_transfer && m_transfer->deadline())
        earliest(*m_transfer->deadline());
    if (m_linkBackAt)
        earliest(*m_linkBackAt);
    // A pending hang-up or noise wakes the loop at once.
    if (m_pendingHangup || m_pendingNoise)
        earliest(m_now);
    if (!wake)
        return -1;
    // Example: a wake at 1250 with now at 1200 gives 50; a wake already past gives 0, and the wait
    // is capped at 60000 ms to fit an int.
    return *wake <= m_now ? 0 : static_cast<int>(std::min<uint64_t>(*wake - m_now, 60000));
}

// Bytes go to the frame parser, except those a running transfer claims
// between frames; so the module keeps answering commands during a transfer.
void Simulator::route(std::span<const uint8_t> bytes)
{
    // Fast path: with no transfer and no linger, the whole chunk goes to the parser.
    if (!m_transfer && m_now >= m_lingerUntil) {
        m_parser.feed(bytes);
        parseFrames(false);
        return;
    }
    Bytes claimed;
    // Bytes are handled one by one, because a transfer can end, or a frame can start one, in the
    // middle of a chunk; the loop stops at a pending hang-up.
    for (size_t i = 0; i < bytes.size() && !m_pendingHangup; ++i) {
        endFinishedTransfer();
        if (claims(bytes[i])) {
            claimed.push_back(bytes[i]);
            // m_transfer is null when the byte was claimed only by the linger, and the byte is
            // then just dropped.
            if (m_transfer)
                m_transfer->feed(bytes[i], m_now, *this);
            continue;
        }
        // Claimed bytes are logged as one run whenever a parser byte interrupts them, which keeps
        // the log in arrival order.
        logBytes("rx", claimed);
        claimed.clear();
        m_parser.feed(bytes.subspan(i, 1));
        parseFrames(false);
    }
    logBytes("rx", claimed);
    endFinishedTransfer();
}

// A transfer's bytes, and for a moment after its end the control bytes of a
// peer that is still finishing (the ACK to a cancel, a late CAN or EOT), which
// are no data for the radio.
bool Simulator::claims(uint8_t byte) const
{
    // While the parser holds part of a frame, every byte belongs to that frame, even one a
    // transfer would claim.
    if (m_parser.pending())
        return false;
    if (m_transfer)
        return m_transfer->claims(byte);
    static constexpr uint8_t kControl[] = { kSoh, kStx, kEot, kAck, kNak, kCan, kCrcStart };
    return m_now < m_lingerUntil && std::find(std::begin(kControl), std::end(kControl), byte) != std::end(kControl);
}

void Simulator::parseFrames(bool lineQuiet)
{
    // The loop stops at a pending hang-up, so no further frames are answered on a link about to
    // close.
    while (!m_pendingHangup) {
        std::optional<Frame> frame = m_parser.next(lineQuiet);
        if (!frame)
            break;
        logBytes("rx", frame->bytes);
        if (frame->malformed && frame->kind != FrameKind::Junk)
            diagnostic("malformed frame ignored"); // bytes outside frames are data for the radio
        // The frame's command goes along so that faults can act on the answers to particular
        // commands.
        schedule(m_responder->handle(*frame, m_now), frame->command());
    }
}

void Simulator::schedule(Response response, std::optional<uint8_t> command, const std::string& note)
{
    // Faults act before anything is queued, and a hang-up replaces the whole answer.
    m_faults.apply(command, response);
    if (response.hangupMs) {
        hangup(*response.hangupMs);
        return;
    }
    // The gaps add up: at now 1000 with latency 10, writes with gaps 0, 100 and 100 fall due at
    // 1010, 1110 and 1210.
    uint64_t due = m_now + m_options.latencyMs;
    for (auto& write : response.writes) {
        due += write.gapMs;
        m_output.push(due, std::move(write.bytes));
    }
    // The note is queued at the last write's time, after it, so it prints once everything has gone
    // out.
    if (!note.empty())
        m_output.push(due, {}, note);
    if (response.transfer)
        startTransfer(std::move(response.transfer), command);
}

void Simulator::startTransfer(std::unique_ptr<Transfer> transfer, std::optional<uint8_t> command)
{
    m_transfer = std::move(transfer);
    m_transferCommand = command;
    m_transfer->start(m_now, *this);
    // Bytes still held by the parser are routed again, now with the transfer running, so that it
    // can claim them.
    Bytes rest = m_parser.takeRest();
    route(rest);
}

void Simulator::endFinishedTransfer()
{
    if (m_transfer && m_transfer->done()) {
        m_transfer.reset();
        // For kTransferLingerMs after the end, stray control bytes from the peer are still
        // swallowed.
        m_lingerUntil = m_now + kTransferLingerMs;
    }
}

void Simulator::writeDue()
{
    for (PendingWrite& write : m_output.takeDue(m_now)) {
        // Entries that carry only a note have no bytes.
        if (!write.bytes.empty()) {
            logBytes("tx", write.bytes);
            m_link->send(write.bytes);
        }
        if (!write.note.empty())
            printLine(write.note);
    }
}

void Simulator::send(Bytes bytes, uint32_t delayMs)
{
    // Transfer writes get the same link latency as replies, plus their own delay.
    m_output.push(m_now + m_options.latencyMs + delayMs, std::move(bytes));
}

void Simulator::reply(Response response, const std::string& note)
{
    // m_transferCommand lets faults treat a transfer's answers like those of the command that
    // started it.
    schedule(std::move(response), m_transferCommand, note);
}

void Simulator::note(const std::string& line)
{
    printLine(line);
}

void Simulator::hangup(uint32_t downMs)
{
    // The hang-up is only recorded here; the link closes in doPending, once the current step is
    // over.
    m_pendingHangup = downMs;
}

// Hang-ups and noise asked for by a fault, a transfer or a command happen once
// the step that asked is over (and after the command's answer line).
void Simulator::doPending()
{
    if (m_pendingHangup) {
        closeLink(*m_pendingHangup);
        m_pendingHangup.reset();
    }
    // Noise is dropped while the link is down, and the request is cleared either way.
    if (m_pendingNoise && !m_linkBackAt) {
        Bytes noise = m_faults.noise(m_pendingNoise);
        logBytes("tx", noise);
        m_link->send(noise);
    }
    m_pendingNoise = 0;
}

// The peer loses the link in the middle of whatever was going on: pending
// answers, a transfer and half-received requests are gone.
void Simulator::closeLink(uint32_t downMs)
{
    m_link->close();
    m_transfer.reset();
    m_output.clear();
    // takeRest is called only to empty the parser, and the bytes it returns are dropped.
    m_parser.takeRest();
    // The linger is reset so that nothing is claimed after the link reopens.
    m_lingerUntil = 0;
    m_linkBackAt = m_now + downMs;
    printLine("link closed for " + std::to_string(downMs) + " ms");
}

void Simulator::reopenLink()
{
    std::string error;
    if (!m_link->reopen(&error)) {
        diagnostic(error + "; trying again");
        // A failed reopen is tried again every kReopenRetryMs until it works.
        m_linkBackAt = m_now + kReopenRetryMs;
        return;
    }
    m_linkBackAt.reset();
    printLine("link open " + m_link->endpoint());
}

void Simulator::readControl()
{
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    if (n <= 0) {
        // End of input does not end the simulator; only quit or a signal does.
        m_controlOpen = n < 0 && errno == EINTR;
        return;
    }
    takeControlBytes(buffer, static_cast<size_t>(n));
}

void Simulator::takeControlBytes(const char* bytes, size_t count)
{
    m_controlBuffer.append(bytes, count);
    size_t end;
    while ((end = m_controlBuffer.find('\n')) != std::string::npos) {
        std::string line = m_controlBuffer.substr(0, end);
        m_controlBuffer.erase(0, end + 1);
        // The line ending here is the tail of a refused long line, so it is dropped.
        if (m_skipLongLine) {
            m_skipLongLine = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (std::string answer = m_control.run(line); !answer.empty())
            printLine(answer);
    }
    // This is checked after the complete lines are taken, so only an unfinished line over 1048576
    // bytes is refused.
    if (m_controlBuffer.size() > kMaxControlLine) {
        // A line without end would take all memory: it is refused and its rest skipped.
        if (!m_skipLongLine)
            printLine("error line longer than " + std::to_string(kMaxControlLine) + " bytes");
        m_controlBuffer.clear();
        m_skipLongLine = true;
    }
}

void Simulator::logBytes(const char* direction, std::span<const uint8_t> bytes)
{
    if (!m_options.quiet && !bytes.empty())
        printLine(std::string(direction) + " " + hexText(bytes));
}

void Simulator::printLine(const std::string& line)
{
    std::string text = line + "\n";
    // Each line is flushed so that a reader on a pipe sees it at once.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace radiosim
