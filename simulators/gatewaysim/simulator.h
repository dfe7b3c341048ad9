#pragma once

#include "device_host.h"
#include "event_loop.h"
#include "fault.h"
#include "logger.h"
#include "options.h"
#include "scenario.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

class Console;
class SerialLine;
class TcpService;

// Binds every device's sockets, answers their UDP traffic and hands TCP to
// TcpService and standard input to Console, all on one event loop.
class Simulator {
public:
    Simulator(const Options& options, const std::vector<DeviceConfig>& devices, const CloudAccount& cloud = {});
    ~Simulator();

    bool start(std::string* error);
    // Prints the ready line and serves until quit, SIGTERM or SIGINT.
    int run();

    DeviceHost* findDevice(const std::string& ip);
    DeviceHost* findCloudDevice(uint32_t id);
    std::vector<DeviceHost*> cloudDevices();
    const CloudAccount& cloudAccount() const { return m_cloud; }
    FaultSet& faults() { return m_faults; }
    // True (and logged) when a silence fault swallows this device's request.
    bool silenced(const DeviceHost& device, const JsonFrame* request = nullptr);
    Logger& logger() { return m_logger; }
    EventLoop& loop() { return m_loop; }
    bool anyAddress() const { return m_options.anyAddress; }
    // A CAN FD gateway's answer to one of its packages (logged, faults applied),
    // or nothing; `fault` tells the caller how to send it.
    std::optional<std::vector<uint8_t>> answerJson(DeviceHost& device, const JsonFrame& request, ReplyFault* fault);
    void quit() { m_loop.quit(); }

private:
    struct PendingReply {
        int fd;
        DeviceHost* device;
        uint16_t port;
        sockaddr_in peer;
        std::vector<uint8_t> bytes;
        in_addr_t source = 0; // network order; 0 = the socket's own address
        int copies = 1; // 2 for a duplicated answer
    };

    static std::vector<uint16_t> udpPortsOf(const DeviceHost& device);
    static size_t descriptorsOf(const DeviceHost& device);
    bool enoughDescriptors(std::string* error);
    bool bindDevice(DeviceHost& device, std::string* error);
    bool watchUdp(DeviceHost& device, int fd, uint16_t port);
    bool watchSignals();
    bool openSerialLine(std::string* error);
    void readDatagrams(int fd, DeviceHost* device, uint16_t port);
    void handleDatagram(
        DeviceHost& device, uint16_t port, const uint8_t* data, size_t len, const sockaddr_in& peer, bool shared);
    void answerSearch(DeviceHost& device, const sockaddr_in& peer);
    void handleJsonRequest(DeviceHost& device, const uint8_t* data, size_t len, const sockaddr_in& peer, bool shared);
    void handleConfigRequest(
        DeviceHost& device, uint16_t port, const uint8_t* data, size_t len, const sockaddr_in& peer);
    void queueReply(PendingReply reply, const ReplyFault& fault);
    void flushReplies();

    Options m_options;
    CloudAccount m_cloud;
    Logger m_logger;
    EventLoop m_loop;
    FaultSet m_faults;
    std::vector<std::unique_ptr<DeviceHost>> m_devices;
    platform::Socket m_broadcast; // 127.255.255.255:8800, shared by every simulator
    platform::Socket m_signals;
    std::unique_ptr<TcpService> m_tcp;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SerialLine> m_serial;
    // Answers leave in small bursts so that hundreds of devices answering one
    // search do not overrun the client's receive buffer.
    std::deque<PendingReply> m_replies;
    bool m_flushScheduled = false;
};

} // namespace gatewaysim
