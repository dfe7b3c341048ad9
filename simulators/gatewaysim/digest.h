#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gatewaysim {

// MD5 of the bytes as 32 upper-case hex digits: how the CAN FD gateways keep
// and compare passwords, and how their firmware images name their payload.
std::string md5Hex(const uint8_t* data, size_t len);
inline std::string md5Hex(const std::string& text)
{
    return md5Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace gatewaysim
