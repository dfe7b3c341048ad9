#pragma once

#include "LanSetup.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lansetup {

// Sends a firmware image to a converter waiting in upload mode (TCP port 6854) and
// waits for its verdict.
class FirmwareUpload {
public:
    static constexpr uint16_t kUploadPort = 6854;
    static constexpr size_t kPieceSize = 10240;
    static constexpr int kSendTimeoutMs = 2000;
    static constexpr int kReplyTimeoutMs = 2000;
    static constexpr int kReplyAttempts = 3;
    static constexpr size_t kReplyCapacity = 1024;

    FirmwareUpload(std::string address, const std::atomic<bool>* stop);

    // Result code: 0 success, 3 connect or send failed, 5 no success reply or a
    // failure reply, 14 stopped.
    int run(const uint8_t* image, size_t length, NX_ProgressCallback progress, int userValue);

    // Text of the last reply received (empty when none).
    const std::string& lastReply() const { return m_lastReply; }
    // The device answered that the upgrade failed (rather than not answering).
    bool refused() const { return m_refused; }

private:
    std::string m_address;
    const std::atomic<bool>* m_stop;
    std::string m_lastReply;
    bool m_refused = false;
};

} // namespace lansetup
