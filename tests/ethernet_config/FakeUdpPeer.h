#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lansetuptest {

// A device played inside a test: a UDP socket on a loopback address that hands
// every datagram to `answer` and sends back what it returns.
class FakeUdpPeer {
public:
    using Bytes = std::vector<uint8_t>;
    using Answer = std::function<std::vector<Bytes>(const Bytes& request)>;

    struct Received {
        sockaddr_in from;
        Bytes bytes;
    };

    FakeUdpPeer(const std::string& address, uint16_t port, Answer answer);
    ~FakeUdpPeer();
    FakeUdpPeer(const FakeUdpPeer&) = delete;
    FakeUdpPeer& operator=(const FakeUdpPeer&) = delete;

    bool ok() const { return m_fd >= 0; }
    // Waits until at least `count` datagrams arrived.
    bool waitForRequests(size_t count, int timeoutMs);
    std::vector<Received> received() const;

private:
    void serve();

    int m_fd = -1;
    Answer m_answer;
    std::atomic<bool> m_quit { false };
    std::thread m_thread;
    mutable std::mutex m_mutex; // guards m_received
    std::condition_variable m_arrived;
    std::vector<Received> m_received;
};

// CRC-16/MODBUS, written again for the fakes: they must not share the library's protocol code.
uint16_t crc16Modbus(const uint8_t* data, size_t length);

// Stream-form search reply (25 bytes).
std::vector<uint8_t> streamSearchReply(
    const uint8_t mac[6], uint8_t type, uint8_t firmware, const uint8_t ip[4], uint16_t configPort);

// JSON-form search reply frame around `json` with the given lead byte, command and result.
std::vector<uint8_t> jsonSearchReply(
    const std::string& json, uint8_t lead = 0x55, uint8_t command = 1, uint8_t result = 0);

} // namespace lansetuptest
