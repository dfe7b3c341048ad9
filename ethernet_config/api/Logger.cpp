/*
 * Writes timestamped lines to one log file under a mutex. Each write opens the file if needed,
 * empties it once it passes the size limit, then appends the line and flushes. Changing the name
 * closes the open file, and the next write opens the new one.
 */
#include "api/Logger.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdarg>
#include <ctime>

namespace lansetup {

Logger& Logger::instance()
{
    // Never destroyed, so devices torn down at exit can still log.
    static Logger* logger = new Logger;
    return *logger;
}

void Logger::setFileName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    // Setting the same name again keeps the current file open.
    if (name == m_fileName)
        return;
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_fileName = name;
}

std::string Logger::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_fileName;
}

bool Logger::openLocked()
{
    if (m_file)
        return true;
    m_file = std::fopen(m_fileName.c_str(), "a");
    if (!m_file) {
        std::printf("[ERR] The log file open failed! \n");
        return false;
    }
    // The banner is written each time the file is opened, so every reopening is visible in the
    // log.
    std::fputs("================= Logging =================\n", m_file);
    return true;
}

void Logger::clearIfTooLargeLocked()
{
    struct stat info { };
    // A missing file, or one of 50,000,000 bytes or less, is left alone; a larger one is reopened
    // for writing, which empties it.
    if (stat(m_fileName.c_str(), &info) != 0 || info.st_size <= kSizeLimit)
        return;
    FILE* reopened = std::freopen(m_fileName.c_str(), "w", m_file);
    m_file = reopened;
    // If freopen fails, m_file is null, so this line is dropped and the next write opens the file
    // afresh.
    if (!m_file)
        std::printf("[ERR] Clear the log file failed! \n");
}

void Logger::write(Level level, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return;
    clearIfTooLargeLocked();
    if (!m_file)
        return;
    std::string line = timeStamp();
    if (level == Level::Error)
        line += "[ERR] ";
    line += text;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_file);
    // Flushing after every line keeps output from waiting in the stdio buffer.
    std::fflush(m_file);
}

std::string Logger::format(const char* format, va_list args)
{
    std::string text(kMessageCapacity, '\0');
    int needed = std::vsnprintf(text.data(), text.size(), format, args);
    if (needed < 0)
        return "";
    if (static_cast<size_t>(needed) < text.size()) {
        text.resize(static_cast<size_t>(needed));
        return text;
    }
    // vsnprintf wrote at most capacity − 1 characters: with 30,000 needed, the text becomes 20,479
    // characters whose last three are "...".
    text.resize(kMessageCapacity - 1);
    text.replace(text.size() - 3, 3, "...");
    return text;
}

void Logger::info(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    instance().write(Level::Info, text);
}

void Logger::error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    instance().write(Level::Error, text);
}

std::string timeStamp()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "[%04d-%02d-%02d %02d:%02d:%02d.%03d] ", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

} // namespace lansetup
