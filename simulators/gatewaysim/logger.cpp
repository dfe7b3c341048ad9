/*
 * Formats received and sent bytes as hex traffic lines and writes them, like any other line, to
 * standard output, flushing each one. Diagnostics go to standard error unless silenced.
 */
#include "logger.h"

#include "hex.h"

#include <cstdio>

namespace gatewaysim {

void Logger::traffic(
    const char* direction, const std::string& ip, uint16_t port, const uint8_t* data, size_t len, bool stream)
{
    traffic(direction, ip + ":" + std::to_string(port), data, len, stream);
}

void Logger::traffic(const char* direction, const std::string& where, const uint8_t* data, size_t len, bool stream)
{
    // Quiet mode hides only traffic. line() itself always writes, so command answers still appear.
    if (m_quiet)
        return;
    // Only stream data is clipped: a 5000-byte TCP segment shows 4096 bytes and then " +904",
    // while datagrams print in full.
    size_t shown = stream && len > kMaxTcpDump ? kMaxTcpDump : len;
    std::string text = std::string(direction) + " " + where + " " + toHex(data, shown, true);
    if (shown < len)
        text += " +" + std::to_string(len - shown);
    line(text);
}

void Logger::line(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Logger::diag(const std::string& text)
{
    if (m_silent)
        return;
    std::fprintf(stderr, "gatewaysim: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace gatewaysim
