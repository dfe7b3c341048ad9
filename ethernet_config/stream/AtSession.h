#pragma once

#include "transport/Communication.h"

#include <atomic>
#include <memory>
#include <string>

namespace lansetup {

// The converter's AT command service on its TCP configuration port, used to
// switch it into its bootloader (firmware-upload mode).
class AtSession {
public:
    static constexpr int kSettleMs = 1000;
    static constexpr int kSendTimeoutMs = 2000;
    static constexpr int kReplyTimeoutMs = 1000;
    static constexpr int kExchangeLimitMs = 4000;
    static constexpr size_t kReplyCapacity = 511;
    static constexpr size_t kCommandCapacity = 200;

    AtSession(std::string address, uint16_t port, const std::atomic<bool>* stop);

    // Logs in with the password and asks for the bootloader. Result code: 0,
    // 3 on any failure, 14 when stopped.
    int enterBootloader(const char* password);

    // Blanks the values of the commands that carry the password.
    static std::string maskedCommand(const std::string& command);

private:
    bool exchange(const std::string& command);
    bool stopped() const { return m_stop && *m_stop; }

    std::string m_address;
    uint16_t m_port;
    const std::atomic<bool>* m_stop;
    std::unique_ptr<Communication> m_link;
};

} // namespace lansetup
