#pragma once

// The device side of XMODEM transfers, played by the test on the master side of
// a pseudo-terminal, with faults on request. Written from the protocol's byte
// rules, apart from the library's code.
#include "RadioCore.h"
#include "transport/CConnectCom.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace xmodemtest {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kC = 0x43;

// A serial connection record for a tty path.
ConnectParam serialParams(const std::string& path, int32_t timeoutMs, int32_t charTimeoutMs);

// Opens the library's serial link on a tty path (1 ms quiet time ends a chunk).
std::unique_ptr<radiocore::CConnectCom> openLink(const std::string& path);

// Bytes of `size` following a pattern, so that blocks differ from one another.
Bytes pattern(size_t size, uint8_t seed = 1);

// Reads from a descriptor, keeping what a read brought beyond the bytes asked for.
class FdReader {
public:
    explicit FdReader(int fd)
        : m_fd(fd)
    {
    }
    // Exactly n bytes, or fewer when they did not come within timeoutMs.
    Bytes take(size_t n, int timeoutMs);
    // What arrives from the first byte (within firstMs) until the line has
    // been quiet for quietMs.
    Bytes takeBurst(int firstMs, int quietMs);
    bool write(const Bytes& bytes);
    bool writeByte(uint8_t byte) { return write(Bytes { byte }); }

private:
    int m_fd;
    Bytes m_pending;
};

// Receives a file as a module does, with the faults asked for.
struct ReceiverScript {
    uint8_t start = kC; // "C" or NAK; 0: never start
    int nakFirstArrivalOf = 0; // block number answered NAK once
    int neverAnswer = 0; // block number never answered
    int cancelAt = 0; // block number answered CAN CAN
    bool answerEot = true;
};

struct ReceiverLog {
    Bytes data; // the data of every accepted block, filler included
    std::vector<size_t> packetSizes; // every packet seen
    int eots = 0;
    Bytes afterCancel; // what the sender wrote after CAN CAN or the last answer
};

void runReceiver(FdReader& line, const ReceiverScript& script, ReceiverLog& log);

// Sends a file as a module does, with the faults asked for.
struct SenderScript {
    size_t blockSize = 128;
    bool ignoreCrcRequest = false; // starts only on NAK
    bool neverStart = false;
    int corruptFirstOf = 0; // block number whose first send has a bad check
    int repeatBlock = 0; // block number sent again after its ACK ...
    int repeats = 0; // ... this many times
    int cancelAt = 0; // CAN CAN in place of this block
    int corruptCopies = 1; // damaged sends of corruptFirstOf before the good one
};

struct SenderLog {
    Bytes startBytes; // the start bytes the receiver wrote before the first block
    Bytes answers; // the receiver's answer to every packet, CAN CAN and EOT
    bool crc = false;
};

void runSender(FdReader& line, const SenderScript& script, const Bytes& data, SenderLog& log);

// Collects progress reports (the callback is a plain function).
class ProgressLog {
public:
    static void record(uint32_t bits);
    static std::vector<float> take();
    static size_t count();

private:
    static std::mutex s_mutex;
    static std::vector<float> s_values;
};

} // namespace xmodemtest
