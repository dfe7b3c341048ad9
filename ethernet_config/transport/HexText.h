#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lansetup {

// "%02X" per byte, one blank between bytes; bytes marked in `secret` show as "**".
// Dumps stop after kMaxDumpBytes, already more than one log message can hold.
constexpr size_t kMaxDumpBytes = 8192;
std::string hexText(const uint8_t* data, size_t length, const std::vector<bool>* secret = nullptr);

} // namespace lansetup
