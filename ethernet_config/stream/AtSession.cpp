/*
 * Drives the converter's AT command service over TCP to put it into bootloader mode.
 * enterBootloader connects and installs a log masker for LOGIN= and BOOTLOADER= values. It waits a
 * settle time, then runs three exchanges in order. Each exchange sends a command and waits for OK
 * or ERROR. m_link holds the connection only for the duration of enterBootloader, and exchange
 * relies on it being set.
 */
#include "stream/AtSession.h"

#include "api/BindAddress.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "transport/LinkFactory.h"

#include <platform/clock.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace lansetup {

namespace {

// Text after these keys, up to the end of the line, is treated as the password.
const char* const kSecretKeys[] = { "LOGIN=", "BOOTLOADER=" };
const char kOk[] = "OK\r\n";
const char kError[] = "ERROR\r\n";

// Marks the value after each secret key, up to the end of its line.
void markSecretValues(const char* text, size_t length, std::vector<bool>& secret)
{
    std::string_view view(text, length);
    for (const char* key : kSecretKeys) {
        size_t pos = 0;
        while ((pos = view.find(key, pos)) != std::string_view::npos) {
            pos += std::string_view(key).size();
            // In "AT+LOGIN=abc\r\n" only abc is marked. `secret` must have at least `length`
            // entries.
            while (pos < view.size() && view[pos] != '\r' && view[pos] != '\n')
                secret[pos++] = true;
        }
    }
}

// snprintf keeps at most kCommandCapacity characters. A null `b` selects the one-argument form.
std::string formatCommand(const char* format, const char* a, const char* b = nullptr)
{
    char text[AtSession::kCommandCapacity + 1];
    if (b)
        std::snprintf(text, sizeof(text), format, a, b);
    else
        std::snprintf(text, sizeof(text), format, a);
    return text;
}

} // namespace

AtSession::AtSession(std::string address, uint16_t port, const std::atomic<bool>* stop)
    : m_address(std::move(address))
    , m_port(port)
    , m_stop(stop)
{
}

std::string AtSession::maskedCommand(const std::string& command)
{
    std::vector<bool> secret(command.size(), false);
    markSecretValues(command.data(), command.size(), secret);
    std::string masked = command;
    for (size_t i = 0; i < masked.size(); ++i)
        if (secret[i])
            masked[i] = '*';
    return masked;
}

bool AtSession::exchange(const std::string& command)
{
    // Dropping stale bytes keeps a reply to an earlier command from being read as this one's.
    m_link->ClearRecvBuffer();
    Logger::info("TCP send: %s \n", maskedCommand(command).c_str());
    if (!m_link->Send(reinterpret_cast<const uint8_t*>(command.data()), command.size(), kSendTimeoutMs))
        return false;
    uint64_t start = platform::monotonicMs();
    std::string received;
    // Elapsed time is checked only between reads, and each read may wait up to kReplyTimeoutMs. A
    // stop request ends the wait after the current read.
    while (platform::monotonicMs() - start < static_cast<uint64_t>(kExchangeLimitMs) && !stopped()) {
        // The buffer has one byte more than a read may fill and starts zeroed, so the logged reply
        // is always NUL-terminated.
        char reply[kReplyCapacity + 1] = {};
        long count = m_link->Recv(reinterpret_cast<uint8_t*>(reply), kReplyCapacity, kReplyTimeoutMs);
        // A negative count is a link failure and ends the exchange; zero is a quiet read, so the
        // loop keeps waiting.
        if (count < 0)
            return false;
        if (count == 0)
            continue;
        Logger::info("TCP recv: %s \n", maskedCommand(reply).c_str());
        received.append(reply, static_cast<size_t>(count));
        // Searching the accumulated text finds an OK or ERROR that arrived split across reads.
        if (received.find(kOk) != std::string::npos)
            return true;
        // A refusal is final: waiting out the exchange would only delay the failure.
        if (received.find(kError) != std::string::npos)
            return false;
    }
    return false;
}

int AtSession::enterBootloader(const char* password)
{
    const char* secret = password ? password : "";
    // The masker is installed before connecting, so every logged byte of the session is masked.
    auto link = linkFactory().tcp(m_address, m_port, bindAddress());
    link->linkStopFlag(m_stop);
    link->setLogMasker([](const uint8_t* data, size_t length, std::vector<bool>& marks) {
        markSecretValues(reinterpret_cast<const char*>(data), length, marks);
    });
    Logger::info("TCP connect %s:%d ... \n", m_address.c_str(), m_port);
    if (!link->Connect()) {
        Logger::info("TCP connect failed! \n");
        // Failure codes: kStopped when the stop flag is set, kCommunicationError otherwise.
        return stopped() ? kStopped : kCommunicationError;
    }
    // Stored so exchange can use it.
    m_link = std::move(link);
    uint64_t start = platform::monotonicMs();
    // Waits kSettleMs in slices of Communication::kSliceMs, ending early on stop.
    while (platform::monotonicMs() - start < static_cast<uint64_t>(kSettleMs) && !stopped())
        platform::sleepMs(Communication::kSliceMs);
    // Steps run in order and short-circuit: a failed login skips the plain AT and the bootloader
    // command.
    bool ok = !stopped() && exchange(formatCommand("AT+MODE=0\r\nAT+ECHO=0\r\nAT+LOGIN=%s\r\n", secret))
        && exchange("AT\r\n") && exchange(formatCommand("AT+%s=%s\r\n", "BOOTLOADER", secret));
    // Releases the connection on every path after a successful connect.
    m_link.reset();
    if (ok)
        return kSuccess;
    return stopped() ? kStopped : kCommunicationError;
}

} // namespace lansetup
