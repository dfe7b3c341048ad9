#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lansetup {

// One link to a device. Every exchange of the library goes through this small
// interface; protocol code never knows which transport carries its bytes.
class Communication {
public:
    // Marks the bytes that hold secrets (password fields); they are logged as "**".
    using LogMasker = std::function<void(const uint8_t* data, size_t length, std::vector<bool>& secret)>;

    static constexpr int kSliceMs = 10;

    virtual ~Communication() = default;

    virtual bool Connect() = 0;
    virtual bool IsConnected() const = 0;
    virtual bool Disconnect() = 0;
    // True when every byte was handed to the system.
    virtual bool Send(const uint8_t* data, size_t length, int timeoutMs) = 0;
    // Bytes received (> 0); 0 on time-out, stop or wait failure; < 0 on a receive failure.
    virtual long Recv(uint8_t* buffer, size_t capacity, int timeoutMs) = 0;
    virtual void ClearRecvBuffer() = 0;

    // Makes a running or later Recv return 0 until clearStop(). Safe from any thread.
    void stop() { m_stop = true; }
    void clearStop() { m_stop = false; }
    // A second flag (the owning device's) that stops this transport too; the flag
    // must outlive the transport.
    void linkStopFlag(const std::atomic<bool>* flag) { m_linkedStop = flag; }
    bool stopRequested() const { return m_stop || (m_linkedStop && *m_linkedStop); }

    void setLogMasker(LogMasker masker) { m_masker = std::move(masker); }

protected:
    // Hex dump of the bytes with secrets masked.
    std::string logDump(const uint8_t* data, size_t length) const;

private:
    std::atomic<bool> m_stop { false };
    const std::atomic<bool>* m_linkedStop = nullptr;
    LogMasker m_masker;
};

} // namespace lansetup
