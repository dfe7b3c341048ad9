#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gatewaysim {

// The line-oriented AT command service of a converter's configuration port.
// Commands end with CR and/or LF; each gets "OK\r\n" or "ERROR\r\n", preceded by
// the echoed line while echo is on (the power-on state).
class AtSession {
public:
    struct Result {
        std::string reply; // everything to answer for this chunk, in order
        bool commands = false; // at least one complete line was taken
        bool bootloader = false; // a correct AT+BOOTLOADER=<password> came
    };

    Result feed(const uint8_t* data, size_t len, const std::string& password);

    static constexpr size_t kMaxLine = 256;

private:
    std::string execute(const std::string& line, const std::string& password, bool* bootloader);

    std::string m_pending;
    bool m_echo = true;
    bool m_loggedIn = false;
};

} // namespace gatewaysim
