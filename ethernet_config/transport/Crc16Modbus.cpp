/*
 * Computes CRC-16/MODBUS byte by byte: each byte is XORed into the low bits, then eight shifts
 * apply 0xA001 whenever the bit shifted out was 1.
 */
#include "transport/Crc16Modbus.h"

namespace lansetup {

uint16_t crc16Modbus(const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace lansetup
