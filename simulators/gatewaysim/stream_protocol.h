#pragma once

#include "device_config.h"
#include "json_frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

// Requests a device understands on its configuration ports.
enum class RequestKind { ReadPage, Restart, WritePage, FactoryReset, StartUpgrade };

struct Request {
    RequestKind kind = RequestKind::ReadPage;
    MacAddress mac {};
    uint8_t page = 0;
    std::vector<uint8_t> data; // page bytes of a write
};

// A datagram on UDP 8801, read the way the given family reads it. Nothing (and
// `why` filled) when it is not one of that family's requests.
std::optional<Request> parseConfigRequest(FamilyKind kind, const uint8_t* data, size_t len, std::string* why);

// The 25-byte factory reset A1 25 06 <MAC> FF x16.
std::optional<Request> parseLongFactoryReset(const uint8_t* data, size_t len, std::string* why);

// The 6-byte search A1 15 02 00 00 FF.
bool isSearchRequest(const uint8_t* data, size_t len);

std::vector<uint8_t> pageReply(const MacAddress& mac, uint8_t page, const std::vector<uint8_t>& bytes);

// What a device tells in its search answer.
struct SearchIdentity {
    uint8_t type = 0;
    MacAddress mac {};
    std::string ip;
    uint8_t ipMode = 0;
    std::string firmware;
    uint16_t configPort = 0;
    std::string hardware, serial, cloudSerial, name;
    uint8_t jsonLead = 0x55;
};

// The 25-byte answer 00 02 00 02 ... 00 FF.
std::vector<uint8_t> binarySearchReply(const SearchIdentity& id);
// The JSON-form answer: a frame (command 1, result 0) carrying the identity document.
JsonFrame jsonSearchFrame(const SearchIdentity& id);

} // namespace gatewaysim
