#pragma once

#include "device/SearchInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lansetup {

constexpr uint16_t kSearchPort = 8800;
constexpr size_t kStreamReplyLength = 25;
constexpr int kSearchSendTimeoutMs = 2000;
constexpr size_t kSearchBufferSize = 20000;

// The 6-byte search request every device family answers.
extern const uint8_t kSearchRequest[6];

// The 25-byte binary reply of the stream-protocol devices. Fills `info` (leaving
// the broadcast flag alone) and returns true when the form matches.
bool parseStreamSearchReply(const uint8_t* data, size_t length, SearchInfo& info);

// The JSON reply of the JSON-protocol devices: a checked frame with `leadByte`,
// command 1, result 0 and a JSON object as payload. `error` receives the JSON
// parser's message when the payload is not JSON.
bool parseJsonSearchReply(
    const uint8_t* data, size_t length, uint8_t leadByte, SearchInfo& info, std::string* error = nullptr);

// "V%d.%02d" of the stream firmware byte (10 gives "V1.10").
std::string streamFirmwareText(uint8_t version);

} // namespace lansetup
