#pragma once

#include "at_session.h"
#include "cloud_service.h"
#include "device_host.h"
#include "event_loop.h"

#include "platform/socket.h"

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

class Simulator;

// The TCP side of the devices: the AT command service on a converter's
// configuration port and the firmware upload on port 6854.
class TcpService {
public:
    explicit TcpService(Simulator& simulator)
        : m_sim(simulator)
        , m_cloud(simulator)
    {
    }
    ~TcpService();

    bool listen(DeviceHost& device, std::string* error);
    // The simulated cloud service, on the address of `host`.
    bool listenCloud(DeviceHost& host, uint16_t port, std::string* error);

    // An upload is taken as complete when the client has been quiet this long
    // (clients send the image and then wait seconds for the answer; the gap
    // leaves room for a client that reports progress between pieces).
    static constexpr int kUploadQuietMs = 500;
    static constexpr size_t kMaxCloudLine = 8u << 20;

private:
    enum class Kind { At, Upload, Cloud };

    struct Connection {
        uint64_t id;
        Kind kind;
        DeviceHost* device;
        uint16_t port;
        platform::Socket socket;
        std::string peer;
        std::vector<uint8_t> out; // waiting to be written
        AtSession at;
        CloudSession cloud;
        std::string pending; // cloud: the start of a line
        uint64_t uploadSize = 0;
        uint64_t uploadHash = 0;
        std::vector<uint8_t> uploadHead;
        EventLoop::TimerId quietTimer = 0;
        bool answered = false;
        std::optional<uint64_t> stallAfter; // a stall fault: bytes read before reading stops
        bool stalled = false;
    };

    bool addListener(DeviceHost& device, uint16_t port, Kind kind, std::string* error);
    void acceptAll(int listenFd, DeviceHost& device, uint16_t port, Kind kind);
    void onEvents(uint64_t id, uint32_t events);
    void onData(Connection& c, const uint8_t* data, size_t len);
    void onAtData(Connection& c, const uint8_t* data, size_t len);
    void onUploadData(Connection& c, const uint8_t* data, size_t len);
    void onCloudData(Connection& c, const uint8_t* data, size_t len);
    void finishUpload(uint64_t id);
    // Bytes the next read may take (less near a stall point); 0 stalls the connection.
    size_t readLimit(Connection& c, size_t capacity);
    void reply(uint64_t id, const std::string& text, int delayMs);
    void flush(Connection& c);
    void close(uint64_t id, const std::string& why);

    Simulator& m_sim;
    CloudService m_cloud;
    std::vector<platform::Socket> m_listeners;
    std::map<uint64_t, std::unique_ptr<Connection>> m_connections;
    uint64_t m_nextId = 1;
};

} // namespace gatewaysim
