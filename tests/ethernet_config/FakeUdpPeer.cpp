/*
 * Runs a real UDP peer bound to one address and port. A background thread answers each datagram
 * through the Answer callback and records it with its sender. It also provides the CRC and the
 * builders for stream and JSON search replies. Answers go out before the request is recorded, so
 * once waitForRequests returns true, the replies to those requests have already been sent.
 */
#include "FakeUdpPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace lansetuptest {

// CRC-16/MODBUS: starts at 0xFFFF, shifts out the low bit first with the reflected polynomial
// 0xA001, and applies no final XOR.
uint16_t crc16Modbus(const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

FakeUdpPeer::FakeUdpPeer(const std::string& address, uint16_t port, Answer answer)
    : m_answer(std::move(answer))
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    // If the bind fails the socket is closed and m_fd becomes -1, so no thread starts.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0)
        m_thread = std::thread([this] { serve(); });
}

FakeUdpPeer::~FakeUdpPeer()
{
    // The thread sees m_quit within one 10 ms poll, which keeps the join short.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void FakeUdpPeer::serve()
{
    while (!m_quit) {
        pollfd pfd { m_fd, POLLIN, 0 };
        // The short poll time-out lets the loop check m_quit again even when nothing arrives.
        if (poll(&pfd, 1, 10) <= 0)
            continue;
        Received item {};
        // 65536 bytes is enough for any UDP datagram.
        item.bytes.resize(65536);
        socklen_t size = sizeof(item.from);
        ssize_t count
            = recvfrom(m_fd, item.bytes.data(), item.bytes.size(), 0, reinterpret_cast<sockaddr*>(&item.from), &size);
        if (count < 0)
            continue;
        item.bytes.resize(static_cast<size_t>(count));
        // Each reply goes back to the sender's own address and port.
        for (const auto& reply : m_answer(item.bytes))
            sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&item.from), size);
        std::lock_guard lock(m_mutex);
        m_received.push_back(std::move(item));
        m_arrived.notify_all();
    }
}

bool FakeUdpPeer::waitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= count; });
}

std::vector<FakeUdpPeer::Received> FakeUdpPeer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<uint8_t> streamSearchReply(
    const uint8_t mac[6], uint8_t type, uint8_t firmware, const uint8_t ip[4], uint16_t configPort)
{
    // Layout: four lead bytes, the MAC at 4 to 9, seven bytes with the type at 14 and the firmware
    // at 16, the IP at 17 to 20, the port high byte first at 21, then two closing bytes. That
    // makes 25 bytes in all.
    std::vector<uint8_t> reply = { 0x00, 0x02, 0x00, 0x02 };
    reply.insert(reply.end(), mac, mac + 6);
    reply.insert(reply.end(), { 0xA1, 0x15, 0x02, 0x00, type, 0x00, firmware });
    reply.insert(reply.end(), ip, ip + 4);
    reply.insert(reply.end(), { static_cast<uint8_t>(configPort >> 8), static_cast<uint8_t>(configPort), 0x00, 0xFF });
    return reply;
}

std::vector<uint8_t> jsonSearchReply(const std::string& json, uint8_t lead, uint8_t command, uint8_t result)
{
    // Uses the header layout GatewayFrame::decode reads: lead, six fixed MAC bytes, the command at
    // 7, sub 0, session 1, end 1, the result as status, total 1 and index 0.
    std::vector<uint8_t> frame
        = { lead, 0x02, 0x47, 0x53, 0x00, 0x00, 0x09, command, 0x00, 0x01, 0x01, result, 0x00, 0x01, 0x00, 0x00 };
    // The JSON length goes high byte first, then the text, then the CRC over all of it, also high
    // byte first.
    frame.push_back(static_cast<uint8_t>(json.size() >> 8));
    frame.push_back(static_cast<uint8_t>(json.size()));
    frame.insert(frame.end(), json.begin(), json.end());
    uint16_t crc = crc16Modbus(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return frame;
}

} // namespace lansetuptest
