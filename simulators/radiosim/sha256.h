#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace radiosim {

// SHA-256 of the bytes, as 64 lower-case hex digits (what sha256sum prints),
// so a test can tell that the image a module holds is the file it was sent.
std::string sha256Hex(std::span<const uint8_t> bytes);

} // namespace radiosim
