#pragma once

#include "RadioCore.h"
#include "api/StopSignal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace radiocore {

class ICommunicate;

// XMODEM control bytes.
namespace xmodem {
inline constexpr uint8_t kSoh = 0x01; // 128-byte block
inline constexpr uint8_t kStx = 0x02; // 1024-byte block
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kCrcRequest = 0x43; // "C"
inline constexpr uint8_t kFiller = 0x1A;
inline constexpr size_t kBlockSize = 128;
inline constexpr size_t kLongBlockSize = 1024;
} // namespace xmodem

// Results of a transfer besides the byte counts of success.
enum XmodemResult : int {
    kXmodemCancelled = -1, // the peer sent CAN CAN
    kXmodemNoStart = -2, // no start byte or block header in time
    kXmodemTooManyRepeats = -3, // the sender repeated one block 25 times
    kXmodemBlockRefused = -4, // a block was not acknowledged after 25 sends
    kXmodemNoEndAck = -5, // EOT was never acknowledged
    kXmodemTooManyErrors = -6, // 25 damaged or unexpected blocks in a row
    kXmodemOverrun = -7, // the sender went on far past the room for the transfer, or for too long
    kXmodemStopped = -8, // a stop was asked for
    kXmodemLinkLost = -9, // the link refused a write (the peer is gone)
};

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
uint16_t crc16Xmodem(std::span<const uint8_t> data);

// Waiting times of the protocol, in milliseconds. Tests shorten them.
struct XmodemTimings {
    uint32_t startMs = 2000; // each wait for a start byte or block header
    uint32_t byteMs = 1000; // each byte inside a block, and each block's answer
    uint32_t cancelMs = 1000; // the second CAN after a first one
    uint32_t endMs = 2000; // each wait for the answer to EOT
    // A receiver ends a transfer that lasts longer than this base time plus
    // this much per 128 bytes of room (a 9600-baud line needs 139 ms a block).
    uint32_t receiveBaseMs = 30000;
    uint32_t receivePerBlockMs = 1000;
};

// The XMODEM sender and receiver over a link. Every byte is read with its own
// single-byte read; control bytes are written one at a time (each write also
// empties the link's receive queue, so stale bytes never reach the next read).
class Xmodem {
public:
    static constexpr int kStartTries = 3;
    static constexpr int kBlockSends = 25;
    static constexpr int kEndTries = 5;
    static constexpr int kRepeatAllowance = 25;
    // A sender whose blocks keep arriving damaged is given up on, not NAKed for ever.
    static constexpr int kDamagedAllowance = 25;

    explicit Xmodem(ICommunicate* link, XmodemTimings timings = {}, const StopSignal* stop = nullptr)
        : m_link(link)
        , m_timings(timings)
        , m_stop(stop)
    {
    }

    // Sends the data in 128-byte blocks. Returns data.size() or a negative
    // XmodemResult. `progress` gets blocks accepted x 128 / size after each block.
    int send(std::span<const uint8_t> data, ProgressCallback progress);
    // Receives 128- or 1024-byte blocks into the buffer (bytes beyond it are
    // dropped, but a sender that goes on for more than one long block past it is
    // cancelled). Returns the bytes stored or a negative XmodemResult.
    int receive(std::span<uint8_t> buffer, ProgressCallback progress);

private:
    enum class Header { kBlock128, kBlock1024, kEnd, kCancel, kOther, kNone };
    static bool isUsable(Header h) { return h != Header::kOther && h != Header::kNone; }

    // What a receiver keeps between blocks.
    struct Reception {
        std::span<uint8_t> buffer;
        ProgressCallback progress;
        size_t stored = 0;
        size_t delivered = 0; // bytes of every new block, kept or not
        uint64_t deadline = 0;
        uint8_t expected = 1;
        int allowance = kRepeatAllowance;
        int damaged = 0; // damaged or unexpected blocks since the last good one
        std::array<uint8_t, xmodem::kLongBlockSize> data {};
    };

    // A single byte, or -1 when none arrived in time (at once after a stop).
    int readByte(uint32_t timeoutMs);
    bool stopped() const { return m_stop && m_stop->requested(); }
    // Why a receiver must give up now, or 0.
    int receiveLimit(const Reception& r) const;
    bool writeByte(uint8_t byte);
    bool write(std::span<const uint8_t> bytes);
    void cancel();
    // After a first CAN: true when a second one follows in time.
    bool secondCan();
    Header readHeader(uint32_t timeoutMs);

    int awaitStart(bool& crc);
    // Sends one packet until it is acknowledged; 0 or a negative result.
    int sendPacket(std::span<const uint8_t> packet);
    int sendBlocks(std::span<const uint8_t> data, bool crc, ProgressCallback progress);
    int sendEnd(int length);

    int startReceive(bool& crc, Header& header);
    // Reads the rest of a block; returns its data size or 0 when it was damaged.
    size_t readBlock(Header header, bool crc, uint8_t& number, uint8_t* data);
    // Reads a block after its header and answers it: ACK for a new or repeated
    // block, NAK for a damaged one (CAN after too many in a row). 0, or a
    // negative result.
    int takeBlock(Header header, bool crc, Reception& r);

    ICommunicate* m_link;
    XmodemTimings m_timings;
    const StopSignal* m_stop;
};

// The library's transfer entry points over a link with the protocol's own times;
// a stop asked for on `stop` ends them.
int XmodemSend(
    ICommunicate* link, const uint8_t* data, int length, ProgressCallback progress, const StopSignal* stop = nullptr);
int XmodemReceive(
    ICommunicate* link, uint8_t* buffer, int capacity, ProgressCallback progress, const StopSignal* stop = nullptr);

// Files of transfers: firmware images and backups.
// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> readFileBytes(const char* path);
// A firmware image or backup to send: the whole file, or nothing when it
// cannot be read or holds no bytes (a module put into its transfer state for
// nothing would be left waiting, and the transfer reported as done).
std::optional<std::vector<uint8_t>> readTransferFile(const char* path);

// Writes a file through a temporary file beside it, renamed over the target
// only when complete: a failed write never destroys an earlier file.
class SafeFileWriter {
public:
    // Creates the temporary file; false when that is impossible.
    bool open(const char* path);
    // Writes the bytes, flushes them and renames the file into place.
    bool commit(std::span<const uint8_t> bytes);
    // Removes the temporary file unless it was committed.
    ~SafeFileWriter();

private:
    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
};

// Hands a fraction to a progress callback as the bits of a 32-bit float.
void reportProgress(ProgressCallback progress, float fraction);

} // namespace radiocore
