/*
 * Drives a serial line through platform::SerialPort. Connect reopens the port from the stored
 * settings. Send writes once, and after a short or failed write it reconnects and writes exactly
 * one more time. Recv polls in kSliceMs slices until data arrives, the timeout passes, a stop is
 * requested or a read fails. Sent and received bytes are logged.
 */
#include "transport/SerialComm.h"

#include "api/Logger.h"

#include <platform/clock.h>

#include <algorithm>

namespace lansetup {

namespace {

platform::SerialSettings toPlatform(const SerialLineSettings& settings)
{
    // Indexed by the parity code 0..4; any other code falls back to no parity.
    static const platform::Parity kParity[] = { platform::Parity::None, platform::Parity::Odd, platform::Parity::Even,
        platform::Parity::Mark, platform::Parity::Space };
    platform::SerialSettings result;
    result.baudRate = settings.baudRate;
    // Word sizes outside 5..8 are clamped, so 9 becomes 8 and 4 becomes 5.
    result.dataBits = std::clamp(settings.byteSize, 5, 8);
    result.parity = settings.parity >= 0 && settings.parity <= 4 ? kParity[settings.parity] : platform::Parity::None;
    // Only 2 and 3 are special; every other stop-bit code, 0 included, means one stop bit.
    result.stopBits = settings.stopBits == 2 ? platform::StopBits::Two
        : settings.stopBits == 3             ? platform::StopBits::OneAndHalf
                                             : platform::StopBits::One;
    return result;
}

} // namespace

SerialComm::SerialComm(SerialLineSettings settings)
    : m_settings(std::move(settings))
{
}

bool SerialComm::Connect()
{
    // Closing first makes Connect a reopen, which lets Send call it to recover a dropped line.
    Disconnect();
    auto port = std::make_unique<platform::SerialPort>();
    std::string error;
    if (!port->open(m_settings.portName, toPlatform(m_settings), &error)) {
        Logger::info("%s: %s \n", "SerialComm::Connect", error.c_str());
        return false;
    }
    // Set only on success, so after a failed open the member stays empty and IsConnected reports
    // false.
    m_port = std::move(port);
    return true;
}

bool SerialComm::Disconnect()
{
    m_port.reset();
    return true;
}

long SerialComm::writeOnce(const uint8_t* data, size_t length)
{
    // A missing port counts as a failed write (-1), so Send takes its reconnect path.
    long written = m_port ? m_port->write(data, length, m_settings.timeoutMs) : -1;
    if (written < 0)
        Logger::info("%s: %s \n", "SerialComm::DoSend", "write failed");
    else if (static_cast<size_t>(written) != length)
        Logger::info("[%s] Send failed! %ld/%zu \n", m_settings.portName.c_str(), written, length);
    return written;
}

bool SerialComm::Send(const uint8_t* data, size_t length, int /*timeoutMs*/)
{
    Logger::info("[%s] [Send] %s \n", m_settings.portName.c_str(), logDump(data, length).c_str());
    if (writeOnce(data, length) == static_cast<long>(length))
        return true;
    Logger::info("[%s] reconnect ... \n", m_settings.portName.c_str());
    if (!Connect()) {
        Logger::info("[%s] reconnect failed! \n", m_settings.portName.c_str());
        return false;
    }
    // The second attempt decides: a write that fails again is a failed send.
    return writeOnce(data, length) == static_cast<long>(length);
}

long SerialComm::Recv(uint8_t* buffer, size_t capacity, int timeoutMs)
{
    if (!IsConnected()) {
        Logger::info("No connect! \n");
        return -1;
    }
    uint64_t start = platform::monotonicMs();
    for (;;) {
        // The remaining time is recomputed on each pass; a timeout of zero or less returns 0
        // without reading.
        int64_t left = timeoutMs - static_cast<int64_t>(platform::monotonicMs() - start);
        if (left <= 0 || stopRequested())
            return 0;
        // Each read is bounded by kSliceMs so that a stop request is noticed between reads.
        int slice = static_cast<int>(std::min<int64_t>(left, kSliceMs));
        long count = m_port->readChunk(buffer, capacity, slice, kInterByteGapMs);
        if (count < 0) {
            Logger::info("%s: %s \n", "SerialComm::Recv", "read failed");
            return -1;
        }
        if (count > 0) {
            Logger::info(
                "[%s] [Recv] %s \n", m_settings.portName.c_str(), logDump(buffer, static_cast<size_t>(count)).c_str());
            return count;
        }
    }
}

void SerialComm::ClearRecvBuffer()
{
    if (!IsConnected()) {
        Logger::info("No connect! \n");
        return;
    }
    if (!m_port->flush(true, false))
        Logger::info("%s: %s \n", "SerialComm::ClearRecvBuffer", "flush failed");
}

} // namespace lansetup
