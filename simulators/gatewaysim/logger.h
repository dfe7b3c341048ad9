#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gatewaysim {

// Traffic lines and command answers go to standard output, one flushed line
// each; diagnostics go to standard error.
class Logger {
public:
    explicit Logger(bool quiet, bool silent = false)
        : m_quiet(quiet)
        , m_silent(silent)
    {
    }

    // "rx 127.0.0.2:8801 00 02 00 02 ..." with the device's own address and port.
    // TCP segments show at most kMaxTcpDump bytes, then "+<n>" for the rest.
    void traffic(const char* direction, const std::string& ip, uint16_t port, const uint8_t* data, size_t len,
        bool stream = false);
    // The same for a place that is not a port ("127.0.0.2:serial").
    void traffic(const char* direction, const std::string& where, const uint8_t* data, size_t len, bool stream);
    void line(const std::string& text);
    void diag(const std::string& text);

    static constexpr size_t kMaxTcpDump = 4096;

private:
    bool m_quiet;
    bool m_silent; // no diagnostics either
};

} // namespace gatewaysim
