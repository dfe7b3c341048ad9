#pragma once

#include "gateway_peer.h"

#include <json/value.h>

#include <optional>
#include <string>

namespace gwtest {

// A package of the CAN FD gateways' JSON protocol, laid out as the frame table
// says: lead, MAC, command, sub-command, session, end flag, result, total,
// index, length, data, CRC-16/MODBUS high byte first.
struct Package {
    uint8_t lead = 0x55;
    Mac mac;
    uint8_t command = 0, sub = 0, session = 0, end = 1, result = 0;
    uint16_t total = 1, index = 0;
    Bytes data;
};

Bytes encode(const Package& p);
// Nothing when the bytes fail the frame checks (length, checksum).
std::optional<Package> decode(const Bytes& bytes);

std::string md5Upper(const Bytes& bytes);
inline std::string md5Upper(const std::string& text)
{
    return md5Upper(Bytes(text.begin(), text.end()));
}
Bytes textWithNul(const std::string& text);

// A client of one gateway on UDP 8800, speaking the exchanges of the protocol.
class JsonClient {
public:
    JsonClient(std::string ip, Mac mac, uint8_t lead = 0x55)
        : m_ip(std::move(ip))
        , m_mac(std::move(mac))
        , m_lead(lead)
    {
    }

    Package request(uint8_t command, uint8_t sub, const Bytes& data = {}) const;
    // Sends one package and returns the first answer (nothing after 3 s).
    std::optional<Package> exchange(const Package& p);
    std::optional<Bytes> exchangeRaw(const Bytes& bytes, int timeoutMs = 3000);
    bool sendRaw(const Bytes& bytes) { return m_peer.send(m_ip, 8800, bytes); }
    // Single exchange; the answer's result, or -1 without a valid answer.
    int single(uint8_t command, uint8_t sub, const Bytes& data = {}, Bytes* answer = nullptr);
    // Asks for package 0, 1, ... until the end flag, then acknowledges; the
    // joined data (nothing when a package is missing or refused).
    std::optional<std::string> receive(uint8_t command, uint8_t sub, int* packages = nullptr);
    std::optional<Json::Value> receiveJson(uint8_t command, uint8_t sub);
    // Sends the payload in 1,024-byte packages and the closing one; the result
    // of each answer in order (-1 for none).
    std::vector<int> send(uint8_t command, uint8_t sub, const Bytes& payload);
    uint8_t nextSession() { return ++m_session; }

private:
    std::string m_ip;
    Mac m_mac;
    uint8_t m_lead;
    uint8_t m_session = 0;
    UdpPeer m_peer;
};

std::string compactJson(const Json::Value& value);
std::optional<Json::Value> parseJson(const std::string& text);
Bytes bytesOf(const std::string& text);

} // namespace gwtest
