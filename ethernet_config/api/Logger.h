#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace lansetup {

// The library's one append-only diagnostic log. Process-wide because every
// layer writes to it; guarded because the stop command logs from a second thread.
class Logger {
public:
    enum class Level { Info, Error };

    static constexpr size_t kMessageCapacity = 20480;
    static constexpr long kSizeLimit = 50000000;

    static Logger& instance();

    // Switches the file (relative to the current directory); the next message
    // opens it and writes the banner line.
    void setFileName(const std::string& name);
    std::string fileName() const;

    void write(Level level, const std::string& text);

    // printf-style helpers; the text is cut to the message capacity.
    static void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Formats into the message capacity; text that does not fit ends with "...".
    static std::string format(const char* format, va_list args);

private:
    Logger() = default;
    bool openLocked();
    void clearIfTooLargeLocked();

    mutable std::mutex m_mutex; // guards every member below
    std::string m_fileName = "log.txt";
    FILE* m_file = nullptr;
};

std::string timeStamp();

} // namespace lansetup
