#pragma once

#include "response.h"

#include <string>

namespace radiosim {

// Reply headers: AB BC CD and DE DF EF with the command byte.
Bytes configHead(uint8_t command);
Bytes extensionHead(uint8_t command);

// Pause between the writes of a stream of answers (search records, topology
// reports), long enough for the reader to take each write as a chunk of its own.
constexpr uint32_t kStreamGapMs = 100;

// The receiver asks for the file a little after the command's reply.
constexpr uint32_t kFirstStartDelayMs = 100;
// The module writes the image before it confirms.
constexpr uint32_t kFlashingMs = 50;

// "firmware 1024 bytes"
std::string sizeNote(const char* what, size_t bytes);

// The confirmation after a transfer, one write kFlashingMs after the last ACK.
Response confirmationAfterFlashing(Bytes bytes, std::optional<size_t> statusAt, bool commonFrame);

// Reads or writes an on/off switch: mode 00 reads, 01 writes `value` (refused
// while the module is locked). Returns the status byte.
uint8_t switchCommand(bool& setting, uint8_t mode, uint8_t value, bool locked);

} // namespace radiosim
