#pragma once

#include "radiosim_session.h"

namespace radiosimtest {

// The program's side of a transfer, as a test plays it.
struct SendOutcome {
    bool completed = false; // every block and the end were acknowledged
    bool cancelled = false; // the module sent CAN CAN
    bool crc = false; // the module asked for CRC-16 ("C") rather than sums
    int repeats = 0; // blocks sent more than once
};

// Block `block` (from 0) of `data` as the sender writes it: 128 bytes, the last
// one filled with one 1A and zeros, and a CRC-16 or a sum.
Bytes xmodemPacket(const Bytes& data, size_t block, bool crc);

// Sends `data` in 128-byte blocks; the last one holds the rest, one 1A and zeros.
SendOutcome xmodemSend(RadiosimSession& sim, const Bytes& data);

// Asks for a file with "C" and takes blocks until the end; the padding is kept.
// Returns nothing when a block is broken or the transfer does not end.
std::optional<Bytes> xmodemReceive(RadiosimSession& sim);

// The checksummed common frame of TRM57x modules.
Bytes commonFrame(uint8_t control, const Bytes& address, uint8_t flags, uint8_t command, const Bytes& payload = {});

} // namespace radiosimtest
