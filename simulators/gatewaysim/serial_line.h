#pragma once

#include "platform/socket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gatewaysim {

class Gateway;
class Simulator;
struct DeviceHost;
struct JsonFrame;

// Finds the packages for `gateway` in a serial byte stream: at its lead byte,
// with a length of at most 1,024 and a matching checksum; anything else is
// skipped a byte at a time. Calls `take` for each; returns the bytes used up
// (an unfinished package at the end is left for more bytes).
size_t splitSerialStream(
    const Gateway& gateway, const std::vector<uint8_t>& bytes, const std::function<void(const JsonFrame&)>& take);

// A CAN FD gateway's JSON packages over a serial line: a pseudo-terminal whose
// other end is linked at a path of the user's choice. Packages are found in
// the byte stream by lead byte, length and checksum; each answer leaves in one write.
class SerialLine {
public:
    SerialLine(Simulator& simulator, DeviceHost& device)
        : m_sim(simulator)
        , m_device(device)
    {
    }
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool open(const std::string& path, std::string* error);

    static constexpr size_t kMaxPending = 64 * 1024;

private:
    void readAll();
    void takeFrames();
    void answer(std::vector<uint8_t> bytes, int copies, int delayMs);

    Simulator& m_sim;
    DeviceHost& m_device;
    platform::Socket m_master; // plain descriptors: the Socket class only owns and closes them
    platform::Socket m_slave; // kept open so the line survives the client closing it
    std::string m_link;
    std::vector<uint8_t> m_pending;
};

} // namespace gatewaysim
