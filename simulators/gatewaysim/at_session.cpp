/*
 * Turns incoming bytes into AT command lines and answers them: feed collects characters in
 * m_pending across calls, so a command split over chunks still completes, and hands each finished
 * line to execute, which keeps echo and login state between commands.
 */
#include "at_session.h"

#include <algorithm>
#include <cctype>

namespace gatewaysim {

namespace {

const std::string kOk = "OK\r\n";
const std::string kError = "ERROR\r\n";

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool isNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 5
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

AtSession::Result AtSession::feed(const uint8_t* data, size_t len, const std::string& password)
{
    Result result;
    for (size_t i = 0; i < len; ++i) {
        char c = static_cast<char>(data[i]);
        if (c != '\r' && c != '\n') {
            m_pending.push_back(c);
            if (m_pending.size() > kMaxLine) {
                // An endless line is refused once, then dropped.
                m_pending.clear();
                result.reply += kError;
                result.commands = true;
            }
            continue;
        }
        // Empty lines are skipped, so CR LF or a lone terminator counts once.
        if (m_pending.empty())
            continue;
        std::string line;
        line.swap(m_pending);
        // The echo comes before executing, so AT+ECHO=0 is itself still echoed.
        if (m_echo)
            result.reply += line + "\r\n";
        result.reply += execute(line, password, &result.bootloader);
        result.commands = true;
    }
    return result;
}

std::string AtSession::execute(const std::string& line, const std::string& password, bool* bootloader)
{
    size_t eq = line.find('=');
    // Only the part before the first '=' is uppercased; values stay case-sensitive, so the
    // password must match exactly.
    std::string command = upper(line.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    bool hasValue = eq != std::string::npos;
    if (command == "AT" && !hasValue)
        return kOk;
    if (command == "AT+MODE" && isNumber(value))
        return kOk;
    if (command == "AT+ECHO" && (value == "0" || value == "1")) {
        m_echo = value == "1";
        return kOk;
    }
    if (command == "AT+LOGIN" && hasValue) {
        // A wrong password also ends an earlier login.
        m_loggedIn = value == password;
        return m_loggedIn ? kOk : kError;
    }
    // The bootloader needs a current login and the password a second time.
    if (command == "AT+BOOTLOADER" && hasValue && m_loggedIn && value == password) {
        *bootloader = true;
        return kOk;
    }
    return kError;
}

} // namespace gatewaysim
