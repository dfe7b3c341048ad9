#pragma once

#include "transport/LinkFactory.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lansetuptest {

using Bytes = std::vector<uint8_t>;

// A JSON-protocol frame as the fake device sees it (decoded by the fake itself).
struct GatewayFrame {
    uint8_t lead = 0x55;
    uint8_t mac[6] = {};
    uint8_t command = 0;
    uint8_t sub = 0;
    uint8_t session = 0;
    uint8_t end = 1;
    uint8_t status = 0;
    uint16_t total = 1;
    uint16_t index = 0;
    Bytes data;

    Bytes encode() const;
    static bool decode(const Bytes& bytes, GatewayFrame& frame);
};

// A CAN FD gateway played inside a test: serves documents package by package,
// takes sent transfers, answers single requests, and lets a test damage, drop or
// repeat any answer.
class FakeJsonGateway {
public:
    using Key = std::pair<uint8_t, uint8_t>; // command, sub-command
    // Turns the answer the gateway would give into the datagrams that really leave.
    using Fault = std::function<std::vector<Bytes>(const GatewayFrame& request, const GatewayFrame& answer)>;

    explicit FakeJsonGateway(uint8_t lead = 0x55);

    // A document served by the receive transfer of `key`, in packages of `packageSize`.
    void serve(Key key, const std::string& document, size_t packageSize = 1024);
    // Result and data of the single request `key` (default: 0 and no data).
    void answer(Key key, uint8_t status, Bytes data = {});
    // Result the gateway acknowledges the packages of a sent transfer with.
    void acknowledgeWith(Key key, uint8_t status);
    void setFault(Fault fault);

    // Every datagram the gateway answers to.
    std::vector<Bytes> handle(const Bytes& datagram);

    // What the gateway was sent: decoded requests, and sent transfers joined.
    std::vector<GatewayFrame> requests() const;
    Bytes transfer(Key key) const;
    size_t requestCount() const;
    // Waits until at least `count` requests arrived.
    bool waitForRequests(size_t count, int timeoutMs) const;

private:
    GatewayFrame reply(const GatewayFrame& request) const;

    mutable std::mutex m_mutex; // guards every member below
    mutable std::condition_variable m_arrived;
    uint8_t m_lead;
    std::map<Key, std::vector<Bytes>> m_documents;
    std::map<Key, std::pair<uint8_t, Bytes>> m_answers;
    std::map<Key, uint8_t> m_acknowledgements;
    std::map<Key, std::map<uint16_t, Bytes>> m_incoming;
    std::map<Key, Bytes> m_transfers;
    std::vector<GatewayFrame> m_requests;
    Fault m_fault;
};

// A link straight into a FakeJsonGateway. With `instant` a receive that finds
// nothing returns at once as if its time-out had passed; otherwise it waits the
// time-out (or until stopped).
class FakeLink : public lansetup::Communication {
public:
    FakeLink(FakeJsonGateway& gateway, bool instant)
        : m_gateway(gateway)
        , m_instant(instant)
    {
    }

    bool Connect() override { return true; }
    bool IsConnected() const override { return true; }
    bool Disconnect() override { return true; }
    bool Send(const uint8_t* data, size_t length, int timeoutMs) override;
    long Recv(uint8_t* buffer, size_t capacity, int timeoutMs) override;
    void ClearRecvBuffer() override;

private:
    FakeJsonGateway& m_gateway;
    bool m_instant;
    std::mutex m_mutex; // guards m_pending
    std::deque<Bytes> m_pending;
};

// Puts FakeLinks to one gateway in place of every UDP, TCP and serial link while alive.
class FakeLinkFactory : public lansetup::LinkFactory {
public:
    explicit FakeLinkFactory(FakeJsonGateway& gateway, bool instant = true);
    ~FakeLinkFactory() override;

    std::unique_ptr<lansetup::Communication> udp(const std::string&, uint16_t, const std::string&) override;
    std::unique_ptr<lansetup::Communication> tcp(const std::string&, uint16_t, const std::string&) override;
    std::unique_ptr<lansetup::Communication> serial(const lansetup::SerialLineSettings&) override;

private:
    FakeJsonGateway& m_gateway;
    bool m_instant;
};

} // namespace lansetuptest
