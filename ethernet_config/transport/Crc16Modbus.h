#pragma once

#include <cstddef>
#include <cstdint>

namespace lansetup {

// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final XOR.
uint16_t crc16Modbus(const uint8_t* data, size_t length);

} // namespace lansetup
