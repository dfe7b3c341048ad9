#pragma once

#include "response.h"

#include <functional>
#include <memory>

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

// "firmware 1024 bytes sha256 <64 hex digits>"
std::string imageNote(const char* what, std::span<const uint8_t> image);

// The first `echoed` bytes of the request (header, command and what follows
// it), then `body`, then the status byte (the one a failure fault changes).
Response echoReply(std::span<const uint8_t> request, size_t echoed, uint8_t status, std::span<const uint8_t> body = {});

// An on/off switch: request byte `at` is the mode (00 read, 01 write, refused
// while the module is locked), byte `at + 1` the value. The reply echoes `at`
// bytes, then carries the switch and the status.
Response switchReply(std::span<const uint8_t> request, size_t at, bool& setting, bool locked);

// A module taking a firmware file: `keep` gets the image, then `confirmation`
// goes out (kFlashingMs later) and the log says "firmware <n> bytes".
std::unique_ptr<Transfer> firmwareReceiver(bool crc, std::function<void(Bytes)> keep, ReplyWrite confirmation);

} // namespace radiosim
