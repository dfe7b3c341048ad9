/*
 * Runs the serial link. Open turns the UTF-16 port name into a tty path, checks and maps the
 * record's line settings, opens the port and starts the reader thread. The reader loop hands
 * arriving pieces to the shared queue as they come and closes each chunk when readChunk returns
 * it. Write empties the receive queue, flushes pending input and writes with a fixed limit. When
 * fewer bytes went out, it reopens the port from a copy of the saved record and tries once more.
 */
#include "transport/CConnectCom.h"

#include "api/LastError.h"
#include "platform/clock.h"

#include <vector>

namespace radiocore {

namespace {

// Longest chunk of a line that never goes quiet when the record gives no time-out.
constexpr int kChunkLimitWithoutTimeoutMs = 2000;

void appendUtf8(std::string& out, char32_t c)
{
    // UTF-8 takes 1 to 4 bytes by code point range; an unpaired surrogate passed on by devicePath
    // comes out as a 3-byte sequence.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool toSettings(const ConnectParam& p, platform::SerialSettings& s)
{
    static const platform::Parity parities[] = { platform::Parity::None, platform::Parity::Odd, platform::Parity::Even,
        platform::Parity::Mark, platform::Parity::Space };
    static const platform::StopBits stops[]
        = { platform::StopBits::One, platform::StopBits::OneAndHalf, platform::StopBits::Two };
    // Record values index the tables above (parity 0 to 4, stop bits 0 to 2); anything outside
    // those ranges, or data bits outside 5 to 8, refuses the open.
    if (p.serial.baudRate <= 0 || p.serial.dataBits < 5 || p.serial.dataBits > 8 || p.serial.parity < 0
        || p.serial.parity > 4 || p.serial.stopBits < 0 || p.serial.stopBits > 2)
        return false;
    s.baudRate = static_cast<uint32_t>(p.serial.baudRate);
    s.dataBits = p.serial.dataBits;
    s.parity = parities[p.serial.parity];
    s.stopBits = stops[p.serial.stopBits];
    return true;
}

} // namespace

std::string CConnectCom::devicePath(const char16_t* portName, size_t capacity)
{
    std::string path;
    // capacity bounds the scan, so a name filling the whole field without a terminating zero still
    // stops.
    for (size_t i = 0; i < capacity && portName[i] != 0; ++i) {
        char32_t c = portName[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < capacity && portName[i + 1] >= 0xDC00 && portName[i + 1] <= 0xDFFF) {
            // A high and low surrogate combine: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (portName[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(path, c);
    }
    // Example: ttyUSB0 becomes /dev/ttyUSB0, while a name containing a slash is used as it stands.
    if (!path.empty() && path.find('/') == std::string::npos)
        path = "/dev/" + path;
    return path;
}

CConnectCom::~CConnectCom()
{
    Close();
}

int CConnectCom::Open(const ConnectParam* params)
{
    Close();
    if (!params)
        return 0;
    // A caller may pass m_params itself, so copying it onto itself is skipped.
    if (params != &m_params)
        m_params = *params;
    setDefaultTimeout(m_params.serial.timeoutMs);
    m_readTimeoutMs = m_params.serial.timeoutMs > 0 ? m_params.serial.timeoutMs : 0;
    // Values below 2, zero and negatives included, become 1 ms.
    m_charTimeoutMs = m_params.serial.charTimeoutMs < 2 ? 1 : m_params.serial.charTimeoutMs;

    platform::SerialSettings settings;
    std::string path = devicePath(m_params.serial.portName, 32);
    std::string error;
    // error stays empty when the path or the settings fail, so the diagnostic line then shows
    // nothing after the colon.
    if (path.empty() || !toSettings(m_params, settings) || !m_port.open(path, settings, &error)) {
        diagnostic("COM open failed: %s\n", error.c_str());
        m_connected = false;
        return 0;
    }
    m_connected = true;
    startReader();
    return 1;
}

int CConnectCom::Close()
{
    m_connected = false;
    if (m_port.isOpen()) {
        stopReader();
        m_port.close();
    }
    return 1;
}

void CConnectCom::readerLoop()
{
    std::vector<uint8_t> buffer(kReadBufferSize);
    // Like the port's total read time-out: a line that never goes quiet still
    // ends a chunk now and then, so reads and the callback see its bytes.
    const int chunkLimitMs = m_readTimeoutMs > 0 ? m_readTimeoutMs : kChunkLimitWithoutTimeoutMs;
    while (!stopping()) {
        long n = m_port.readChunk(
            buffer.data(), buffer.size(), m_readTimeoutMs, m_charTimeoutMs,
            [this](const uint8_t* piece, size_t length) { appendPiece(piece, length); }, chunkLimitMs);
        // Zero or a negative count means no chunk this round; the 10 ms pause keeps the loop from
        // spinning.
        if (n > 0)
            deliverReceived(buffer.data(), static_cast<size_t>(n));
        else
            sleepUnlessStopped(10);
    }
}

long CConnectCom::writeOnce(const uint8_t* data, uint32_t length)
{
    // Input only: unsent output is the previous write's data, which the caller
    // was told had been written (a pseudo-terminal drops it at once).
    m_port.flush(true, false);
    return m_port.write(data, length, kWriteTimeoutMs);
}

int CConnectCom::Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t)
{
    if (written)
        *written = 0;
    if (!m_connected.load()) {
        setLastError(QVWL_ERR_DEV_NOT_CONNECT);
        return 0;
    }
    // Cleared before the bytes leave: a reply may be queued before write() returns.
    clearQueue();
    long n = writeOnce(data, length);
    if (n != static_cast<long>(length)) {
        diagnostic("COM reconnecting... \r\n");
        ConnectParam saved = m_params;
        // Open first closes the port, stopping and joining the reader, then starts a new reader;
        // if it fails the link stays disconnected and the write fails.
        if (Open(&saved))
            n = writeOnce(data, length);
    }
    bool ok = n == static_cast<long>(length);
    if (ok)
        reportWritten(data, length);
    if (written)
        *written = n > 0 ? static_cast<uint32_t>(n) : 0;
    return ok ? 1 : 0;
}

} // namespace radiocore
