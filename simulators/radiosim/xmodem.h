#pragma once

#include "transfer.h"

#include <functional>

namespace radiosim {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcStart = 0x43; // "C"
constexpr uint8_t kFiller = 0x1A;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection.
uint16_t crc16Xmodem(std::span<const uint8_t> bytes);
uint8_t sum8(std::span<const uint8_t> bytes);

// Removes what the sender put after the data in the last block: zero bytes
// after one 1A (or nothing when the last block holds no 1A before its zeros).
Bytes trimPadding(Bytes image, size_t lastBlockSize);

// The module receiving a file: it asks with "C" (or NAK) once a second until
// the first block comes, checks every block, and ACKs the end.
class XmodemReceiver : public Transfer {
public:
    using Done = std::function<void(Bytes image, TransferIo& io)>;
    XmodemReceiver(bool crc, uint32_t firstStartDelayMs, Done done);

    void setFaults(const TransferFaults& faults) override;
    void start(uint64_t nowMs, TransferIo& io) override;
    bool claims(uint8_t byte) const override;
    void feed(uint8_t byte, uint64_t nowMs, TransferIo& io) override;
    void tick(uint64_t nowMs, TransferIo& io) override;
    std::optional<uint64_t> deadline() const override;
    bool done() const override { return m_phase == Phase::Done; }

private:
    enum class Phase { Starting, Receiving, Done };
    size_t blockLength() const;
    void onBlock(TransferIo& io);
    bool injectFault(uint32_t block, TransferIo& io);
    void stop(TransferIo& io, const std::string& why);

    bool m_crc;
    uint32_t m_firstStartDelayMs;
    Done m_done;
    TransferFaults m_faults;
    Phase m_phase = Phase::Starting;
    Bytes m_block; // the block being received, from its header byte
    Bytes m_image;
    size_t m_lastBlockSize = 128;
    uint8_t m_expected = 1;
    uint32_t m_blocks = 0;
    int m_startsSent = 0;
    int m_cancels = 0;
    uint64_t m_nextStart = 0;
    uint64_t m_lastByte = 0;
    bool m_muted = false; // a fault made the module go quiet: it takes and ignores every byte
};

// The module sending a file (a backup): it waits for the receiver's "C" or NAK,
// sends the blocks and ends with EOT.
class XmodemSender : public Transfer {
public:
    using Done = std::function<void(TransferIo& io)>;
    XmodemSender(Bytes image, size_t blockSize, Done done);

    void setFaults(const TransferFaults& faults) override { m_faults = faults; }
    void start(uint64_t nowMs, TransferIo& io) override;
    bool claims(uint8_t byte) const override;
    void feed(uint8_t byte, uint64_t nowMs, TransferIo& io) override;
    void tick(uint64_t nowMs, TransferIo& io) override;
    std::optional<uint64_t> deadline() const override;
    bool done() const override { return m_phase == Phase::Done; }

private:
    enum class Phase { Waiting, Sending, Ending, Done };
    void sendBlock(TransferIo& io);
    Bytes packet(uint32_t block) const;
    void stop(TransferIo& io, const std::string& why);

    Bytes m_image;
    size_t m_blockSize;
    Done m_done;
    TransferFaults m_faults;
    Phase m_phase = Phase::Waiting;
    bool m_crc = true;
    uint32_t m_block = 1; // the block being sent (1-based)
    uint32_t m_blockCount;
    bool m_dropDone = false;
    int m_cancels = 0;
    uint64_t m_lastByte = 0;
    bool m_muted = false; // a fault made the module go quiet: it takes and ignores every byte
};

} // namespace radiosim
