/*
 * Runs request and reply exchanges of the JSON protocol with one peer over a Communication link.
 * Every send goes through transmit, which empties the receive queue and encodes a frame. ask pairs
 * a transmit with receiveFrame, which decodes datagrams and can read past frames judged stale.
 * single, receive and sendOne build on ask and map device status bytes to result codes, while
 * receive and send repeat it package by package with retries and pauses. A stop flag held by
 * reference is checked around each step, so a stop ends any exchange with kStopped.
 */
#include "json/JsonExchange.h"

#include "api/Logger.h"
#include "api/ResultCode.h"

#include <platform/clock.h>

#include <algorithm>

namespace lansetup {

namespace {

// Caller names used as the prefix of log lines.
const char kReceiveOwner[] = "JsonConfigDevice::ExecRecvMultiPackage";
const char kSendOwner[] = "JsonConfigDevice::ExecSendMultiPackage";

// The index is left out; callers compare it separately.
bool sameTransfer(const JsonPackage& a, const JsonPackage& b)
{
    return a.command == b.command && a.session == b.session;
}

void logMismatch(const char* owner, const JsonPackage& received, const JsonPackage& sent)
{
    Logger::info("%s: Frame not match, recv cmd %d - %d, session id %d - %d \n", owner, received.command, sent.command,
        received.session, sent.session);
}

} // namespace

// The stop flag is held by reference and must outlive this object; the buffer holds one datagram
// of up to kReceiveBufferSize bytes.
JsonExchange::JsonExchange(Communication& link, const Peer& peer, const std::atomic<bool>& stop)
    : m_link(link)
    , m_peer(peer)
    , m_stop(stop)
    , m_buffer(kReceiveBufferSize)
{
}

int JsonExchange::resultCode(uint8_t status)
{
    if (status == 0)
        return kSuccess;
    if (status <= 3)
        return kResponseFailed;
    return status == 4 ? kPasswordWrong : kInternalError;
}

JsonPackage JsonExchange::request(uint8_t command, uint8_t sub) const
{
    // A broadcast peer is marked by status 0xFF in the request.
    JsonPackage package;
    package.mac = m_peer.mac;
    package.command = command;
    package.subCommand = sub;
    package.session = nextSessionId();
    package.status = m_peer.broadcast ? 0xFF : 0x00;
    return package;
}

bool JsonExchange::transmit(const JsonPackage& package)
{
    // Emptying the queue first keeps replies left over from earlier requests from being taken as
    // the answer to this one.
    m_link.ClearRecvBuffer();
    auto frame = encodeJsonFrame(package, m_peer.lead);
    return m_link.Send(frame.data(), frame.size(), kSendTimeoutMs);
}

bool JsonExchange::receiveFrame(JsonPackage& package, int timeoutMs, const Stale& stale)
{
    // The deadline is fixed once, so skipped stale frames do not restart the wait; a negative
    // time-out counts as zero.
    uint64_t deadline = platform::monotonicMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
    for (;;) {
        long count = m_link.Recv(m_buffer.data(), m_buffer.size(), timeoutMs);
        // A failed read or a frame that fails its checks ends the wait at once, even with time
        // left.
        if (count <= 0
            || decodeJsonFrame(m_buffer.data(), static_cast<size_t>(count), m_peer.lead, package) != FrameCheck::Ok)
            return false;
        if (!stale || !stale(package))
            return true;
        uint64_t now = platform::monotonicMs();
        if (stopped() || now >= deadline)
            return false;
        // The next read waits only for what is left: with 2000 ms and a stale frame after 1500 ms,
        // it waits 500 ms.
        timeoutMs = static_cast<int>(deadline - now);
    }
}

bool JsonExchange::pause(int ms) const
{
    uint64_t start = platform::monotonicMs();
    while (!stopped()) {
        uint64_t elapsed = platform::monotonicMs() - start;
        if (elapsed >= static_cast<uint64_t>(ms))
            return true;
        // Sleeping in slices of at most Communication::kSliceMs lets a stop be noticed within one
        // slice.
        platform::sleepMs(static_cast<uint32_t>(std::min<uint64_t>(Communication::kSliceMs, ms - elapsed)));
    }
    return false;
}

int JsonExchange::ask(const JsonPackage& request, JsonPackage& reply, bool& received, int timeoutMs, const Stale& stale)
{
    received = false;
    if (stopped())
        return kStopped;
    if (!transmit(request))
        return kCommunicationError;
    if (stopped())
        return kStopped;
    // received is false when no acceptable frame came in time, yet the result is still success, so
    // callers must check it; a stop during the wait overrides both.
    received = receiveFrame(reply, timeoutMs, stale);
    return stopped() ? kStopped : kSuccess;
}

int JsonExchange::single(const JsonPackage& request, JsonPackage* reply, int timeoutMs, const char* owner)
{
    bool passedOver = false;
    auto earlier = [&](const JsonPackage& frame) {
        // Only a frame differing in both command and session is skipped; one with the same session
        // but another command is taken and rejected below.
        bool stray = frame.command != request.command && frame.session != request.session;
        if (stray)
            logMismatch(owner, frame, request);
        passedOver = passedOver || stray;
        return stray;
    };
    JsonPackage answer;
    bool received = false;
    if (int code = ask(request, answer, received, timeoutMs, earlier); code != kSuccess)
        return code;
    // Nothing but answers of other exchanges is still a reply of the wrong command.
    if (!received)
        return passedOver ? kResponseFailed : kCommunicationError;
    // The reply is copied out even with the wrong command or an error status, so callers can
    // inspect it.
    if (reply)
        *reply = answer;
    if (answer.command != request.command)
        return kResponseFailed;
    if (answer.status != 0) {
        Logger::info("%s: session result error %d ! \n", owner, answer.status);
        return resultCode(answer.status);
    }
    return kSuccess;
}

int JsonExchange::receive(JsonPackage request, std::vector<JsonPackage>& packages)
{
    packages.clear();
    // request is a copy, so its index can advance with each accepted package without touching the
    // caller's.
    uint16_t expected = request.index;
    for (int failures = 0;;) {
        // failures counts misses in a row; three timeouts or mismatches without an accepted
        // package end the transfer.
        if (failures >= kAttempts) {
            Logger::info("%s: Try to receive device info failed! \n", kReceiveOwner);
            return kResponseFailed;
        }
        JsonPackage reply;
        bool received = false;
        if (int code = ask(request, reply, received, kReplyTimeoutMs); code != kSuccess)
            return code;
        if (!received) {
            // A timeout retries at once, asking again for the same index; a mismatch below pauses
            // first.
            ++failures;
            continue;
        }
        if (!sameTransfer(reply, request) || reply.index != expected) {
            if (!sameTransfer(reply, request))
                logMismatch(kReceiveOwner, reply, request);
            else
                Logger::info(
                    "%s: package index error, request %d, but recv %d ! \n", kReceiveOwner, expected, reply.index);
            if (!pause(kRetryPauseMs))
                return kStopped;
            ++failures;
            continue;
        }
        if (reply.status != 0) {
            Logger::info("%s: session result error %d ! \n", kReceiveOwner, reply.status);
            return resultCode(reply.status);
        }
        // Either mark ends the transfer: with total 3, index 2 is last even without the end flag.
        bool last = reply.endFlag == 1 || reply.total == reply.index + 1;
        // The index after the last package is also what the final request sends as its
        // acknowledgement.
        expected = static_cast<uint16_t>(reply.index + 1);
        request.index = expected;
        packages.push_back(std::move(reply));
        // Each accepted package resets the miss count.
        failures = 0;
        if (last) {
            // The device learns that the last package arrived; its answer does not matter.
            if (transmit(request))
                receiveFrame(reply, kReplyTimeoutMs);
            return kSuccess;
        }
    }
}

int JsonExchange::sendOne(const JsonPackage& package)
{
    // Each attempt resends the same package; a timeout tries again at once, a mismatched reply
    // after a pause.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        JsonPackage reply;
        bool received = false;
        if (int code = ask(package, reply, received, kReplyTimeoutMs); code != kSuccess)
            return code;
        if (!received)
            continue;
        if (sameTransfer(reply, package) && reply.index == package.index) {
            if (reply.status == 0)
                return kSuccess;
            Logger::info("%s: response error %d ! \n", kSendOwner, reply.status);
            return resultCode(reply.status);
        }
        if (!sameTransfer(reply, package))
            logMismatch(kSendOwner, reply, package);
        else
            Logger::info("%s: package index error, send %d, but recv %d ! \n", kSendOwner, package.index, reply.index);
        if (!pause(kRetryPauseMs))
            return kStopped;
    }
    // The index is shown counting from one.
    Logger::info("%s: send package failed, at %d / %d ! \n", kSendOwner, package.index + 1, package.total);
    return kResponseFailed;
}

int JsonExchange::send(const std::vector<JsonPackage>& packages, const Progress& progress)
{
    m_link.ClearRecvBuffer();
    // An empty list succeeds without sending and never reports progress; the first failing package
    // ends the loop.
    for (size_t i = 0; i < packages.size(); ++i) {
        if (int code = sendOne(packages[i]); code != kSuccess)
            return code;
        // Percent after each package: four packages report 25, 50, 75 and 100.
        if (progress)
            progress(static_cast<float>(i + 1) / static_cast<float>(packages.size()) * 100.0f);
    }
    return kSuccess;
}

} // namespace lansetup
