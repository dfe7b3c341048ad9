#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct SerialSettings {
    uint32_t baudRate = 9600;
    int dataBits = 8; // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
};

// A serial line on any tty path (real ports, USB adapters and pseudo-terminals).
// Raw mode, no flow control, DTR and RTS held low. One thread may read while
// another writes; open and close belong to the owner, never concurrent with I/O.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the path exclusively and applies the settings. On failure the port
    // stays closed and `error` (if given) says why.
    bool open(const std::string& path, const SerialSettings& settings, std::string* error = nullptr);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Writes every byte, waiting at most timeoutMs for the line to take them.
    // Returns the number written (less than len on time-out) or -1 on an error.
    long write(const uint8_t* data, size_t len, int timeoutMs);

    // Waits up to timeoutMs for the first byte, then keeps reading until the line
    // stays quiet for gapMs or the buffer is full. A line that never goes quiet
    // ends the chunk limitMs after its first byte (negative: no limit). Returns
    // the bytes read, 0 on a time-out or after wake(), -1 on an error (for
    // example the peer hung up).
    long readChunk(uint8_t* buffer, size_t capacity, int timeoutMs, int gapMs,
        const std::function<void(const uint8_t*, size_t)>& onPiece = {}, int limitMs = -1);

    // Makes a waiting readChunk return at once, now and on every later call, until
    // the next open. Safe from any thread.
    void wake();

    // Discards bytes not yet sent and/or not yet read.
    bool flush(bool input, bool output);

    const std::string& path() const { return m_path; }

private:
    int m_fd = -1;
    int m_wakePipe[2] = { -1, -1 };
    std::string m_path;
};

// Applies a bit rate that the classic termios speed table may not hold.
// Returns false if the driver refuses it.
bool setSerialBaud(int fd, uint32_t baudRate);

} // namespace platform
