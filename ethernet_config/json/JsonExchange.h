#pragma once

#include "transport/Communication.h"
#include "json/JsonFrame.h"

#include <atomic>
#include <functional>
#include <vector>

namespace lansetup {

// The three exchanges of the JSON protocol over one link: one request and one
// reply, a transfer received package by package, and a transfer sent package by
// package. Results are internal result codes (0 success, 14 stopped...).
class JsonExchange {
public:
    static constexpr int kReplyTimeoutMs = 2000;
    static constexpr int kSendTimeoutMs = 2000;
    static constexpr int kRetryPauseMs = 100;
    static constexpr int kAttempts = 3;
    static constexpr size_t kReceiveBufferSize = 20000;

    struct Peer {
        uint8_t lead = 0x55;
        std::array<uint8_t, 6> mac {};
        bool broadcast = false;
    };
    using Progress = std::function<void(float percent)>;

    JsonExchange(Communication& link, const Peer& peer, const std::atomic<bool>& stop);

    // A request of `command`/`sub` for this peer with a fresh session id.
    JsonPackage request(uint8_t command, uint8_t sub) const;

    // Sends `request` and takes one reply of the same command (session not compared).
    // A frame of another command and another session answers an earlier exchange
    // (late or repeated) and is passed over while the time-out lasts; when only
    // such frames come, the result is that of a wrong command (5).
    // `owner` names the caller in the log lines.
    int single(const JsonPackage& request, JsonPackage* reply = nullptr, int timeoutMs = kReplyTimeoutMs,
        const char* owner = "JsonConfigDevice::ExecSinglePackageCommand");
    // Asks for package 0, 1, ... of a transfer until the device marks the last one,
    // then acknowledges it. Every package received goes to `packages`.
    int receive(JsonPackage request, std::vector<JsonPackage>& packages);
    // Sends each package until the device acknowledges it; progress after each.
    int send(const std::vector<JsonPackage>& packages, const Progress& progress = {});

    // Device result byte to internal code: 0 → 0, 1–3 → 5, 4 → 9, else 1.
    static int resultCode(uint8_t status);

private:
    bool stopped() const { return m_stop.load(); }
    // Empties the receive queue and sends; false when the link refused.
    bool transmit(const JsonPackage& package);
    // Tells a frame that belongs to an earlier exchange; it is read past.
    using Stale = std::function<bool(const JsonPackage&)>;
    // One received datagram that passes the frame checks and is not `stale`,
    // within `timeoutMs` in all.
    bool receiveFrame(JsonPackage& package, int timeoutMs, const Stale& stale = {});
    // Sends `request` and waits for one frame that passes the checks (`received`).
    // Stopped before or after either step: 14; a link that refuses the send: 3.
    int ask(const JsonPackage& request, JsonPackage& reply, bool& received, int timeoutMs, const Stale& stale = {});
    // One package of a sent transfer, with its attempts.
    int sendOne(const JsonPackage& package);
    // A pause that ends early on stop; false when stopped.
    bool pause(int ms) const;

    Communication& m_link;
    Peer m_peer;
    const std::atomic<bool>& m_stop;
    std::vector<uint8_t> m_buffer;
};

} // namespace lansetup
