#pragma once

#include "control.h"
#include "fault_plan.h"
#include "frame_parser.h"
#include "links.h"
#include "output_queue.h"
#include "responder.h"
#include "transfer.h"

#include <signal.h>

#include <memory>
#include <string>

namespace radiosim {

struct SimulatorOptions {
    bool quiet = false; // no rx/tx lines
    uint32_t latencyMs = 10; // a module's time to answer
    uint32_t staleMs = 300; // an unfinished frame is dropped after this pause
};

// Holds SIGTERM and SIGINT for the event loop (so the program can clean up)
// and ignores SIGPIPE. Call it first thing; the simulator calls it again.
const sigset_t& blockStopSignals();

// The event loop: reads requests from the link, lets the responder answer them,
// writes the answers when they are due (through the fault plan), serves a
// transfer when one owns the line, and takes control commands on standard input.
class Simulator : private TransferIo, private ControlHost {
public:
    Simulator(
        std::unique_ptr<Link> link, std::unique_ptr<Responder> responder, FaultPlan faults, SimulatorOptions options);
    ~Simulator() override;

    // Serves until `quit`, SIGTERM or SIGINT. Returns the exit code.
    int run();

private:
    void route(std::span<const uint8_t> bytes);
    bool claims(uint8_t byte) const;
    void parseFrames(bool lineQuiet);
    void schedule(Response response, std::optional<uint8_t> command, const std::string& note = {});
    void startTransfer(std::unique_ptr<Transfer> transfer, std::optional<uint8_t> command);
    void endFinishedTransfer();
    void writeDue();
    int pollTimeout() const;
    void readControl();
    void takeControlBytes(const char* bytes, size_t count);
    void doPending();
    void closeLink(uint32_t downMs);
    void reopenLink();
    void logBytes(const char* direction, std::span<const uint8_t> bytes);
    void printLine(const std::string& line);

    // TransferIo
    void send(Bytes bytes, uint32_t delayMs) override;
    void reply(Response response, const std::string& note) override;
    void note(const std::string& line) override;
    void hangup(uint32_t downMs) override;

    // ControlHost
    void quit() override { m_quit = true; }
    bool saveFile(const std::string& path, const Bytes& bytes) override;
    void noise(size_t count) override { m_pendingNoise += count; }
    void emit(Bytes bytes) override { send(std::move(bytes), 0); }

    std::unique_ptr<Link> m_link;
    std::unique_ptr<Responder> m_responder;
    FaultPlan m_faults;
    SimulatorOptions m_options;
    FrameParser m_parser;
    OutputQueue m_output;
    std::unique_ptr<Transfer> m_transfer;
    std::optional<uint8_t> m_transferCommand; // of the request that started the transfer
    uint64_t m_lingerUntil = 0; // the end of a transfer may still bring its control bytes
    uint64_t m_now = 0;
    uint64_t m_lastReceived = 0;
    int m_signalFd = -1;
    bool m_controlOpen = true;
    std::string m_controlBuffer;
    bool m_skipLongLine = false; // the rest of a line that was too long is ignored
    ControlCommands m_control;
    std::optional<uint32_t> m_pendingHangup; // done once the current step is over
    size_t m_pendingNoise = 0;
    std::optional<uint64_t> m_linkBackAt; // set while the link is closed
    bool m_quit = false;
};

} // namespace radiosim
