// The XMODEM sender and receiver against a peer played by the input, on a
// virtual clock. The first byte picks the side and the size; the rest are the
// peer's bytes, one chunk per control byte or block the library writes.
#include "protocol/Xmodem.h"
#include "scripted_link.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace radiocore;
    if (size < 1)
        return 0;
    fuzzing::VirtualClock clock;
    useProtocolClock(&clock);
    fuzzing::ScriptedLink link(std::span<const uint8_t>(data + 1, size - 1), clock);
    const bool sending = data[0] & 0x80;
    const size_t length = static_cast<size_t>(data[0] & 0x7F) * 37;
    std::vector<uint8_t> bytes(length, 0x5A);
    Xmodem x(&link);
    int result = sending ? x.send(bytes, nullptr) : x.receive(bytes, nullptr);
    if (result > static_cast<int>(length))
        __builtin_trap();
    useProtocolClock(nullptr);
    return 0;
}
