#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lansetup {

// MD5 (RFC 1321) of the bytes.
std::array<uint8_t, 16> md5(const uint8_t* data, size_t length);

// How a password travels: the MD5 digest of its text as 32 upper-case hex digits.
std::string passwordDigest(const std::string& password);

} // namespace lansetup
