#pragma once

#include "child_process.h"

#include <json/value.h>
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gwtest {

using Bytes = std::vector<uint8_t>;
using Mac = std::vector<uint8_t>;

// Requests as the device documentation lays them out (M = MAC, P = page).
Bytes readPage(const Mac& mac, uint8_t page);
Bytes restart(const Mac& mac);
Bytes writeBrixa(const Mac& mac, const Bytes& page);
Bytes writeRa(const Mac& mac, uint8_t page, const Bytes& data);
Bytes writeRl(const Mac& mac, uint8_t page, const Bytes& data);
Bytes factoryResetLong(const Mac& mac);
Bytes factoryResetRa(const Mac& mac);
Bytes startUpgradeRa(const Mac& mac);
const Bytes kSearch = { 0xA1, 0x15, 0x02, 0x00, 0x00, 0xFF };

uint16_t crc16Modbus(const Bytes& bytes, size_t len);
uint64_t fnv1a64(const Bytes& bytes);
std::string hex(const Bytes& bytes, bool spaced = true);
Mac defaultMac(int k); // 02:47:53:00:00:<k+1>, the built-in scenario's MACs

// Loopback addresses of this test process (127.<200+pid%50>.<pid/50%250>.x), so
// test programs running side by side never share a simulated device.
std::string testIp(int k);
std::string testSubnet(); // "127.b.c." prefix

struct Datagram {
    Bytes bytes;
    std::string from; // "a.b.c.d"
};

// A UDP client socket on 127.0.0.1 (or made inside another namespace).
class UdpPeer {
public:
    // Bound to 127.0.0.1, or to `bindIp` ("" = any address), broadcast allowed.
    explicit UdpPeer(const std::string& bindIp = "127.0.0.1");
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool send(const std::string& ip, uint16_t port, const Bytes& bytes);
    std::optional<Datagram> receive(int timeoutMs);

private:
    int m_fd = -1;
};

// A TCP client connection.
class TcpPeer {
public:
    ~TcpPeer();
    bool connect(const std::string& ip, uint16_t port);
    bool send(const std::string& text) { return send(Bytes(text.begin(), text.end())); }
    bool send(const Bytes& bytes);
    // Reads until `needle` is in what arrived, the peer closes or time runs out.
    std::string receiveUntil(const std::string& needle, int timeoutMs, bool* closed = nullptr);

private:
    int m_fd = -1;
};

// gatewaysim as a child process, with its standard input commands.
class Simulator {
public:
    bool start(const std::vector<std::string>& args);
    // Starts a full command line (such as "ip netns exec ... gatewaysim ...").
    bool startCommand(const std::vector<std::string>& argv);
    // Answer line of one command (a line starting with "state", "ok" or "error").
    std::string command(const std::string& line);
    Json::Value state(const std::string& ip);
    // Waits for a line containing `needle` printed after the last mark().
    bool waitNew(const std::string& needle, int timeoutMs = 3000)
    {
        return waitNew(std::vector<std::string> { needle }, timeoutMs);
    }
    // ... a line containing every one of `needles`.
    bool waitNew(const std::vector<std::string>& needles, int timeoutMs = 3000);
    void mark();
    testsupport::ChildProcess& process() { return m_process; }

private:
    testsupport::ChildProcess m_process;
    size_t m_mark = 0;
};

// Runs the calling thread in a named network namespace while it lives (network
// namespaces are per thread); sockets made meanwhile stay in that namespace.
class NetnsScope {
public:
    explicit NetnsScope(const std::string& name);
    ~NetnsScope();
    bool ok() const { return m_entered; }

private:
    int m_home = -1;
    bool m_entered = false;
};

// Writes text to a fresh file in the temporary folder and returns its path.
std::string writeTempFile(const std::string& text);

} // namespace gwtest
