/*
 * Helpers for tests that run radiosim as a child process. hex, hexOf and concat build and print
 * frames, and TempScenario owns a scenario file in a fresh temporary folder. RadiosimSession must
 * be started first. start reads the endpoint from the ready line and, for a pseudo-terminal, opens
 * it as a serial port for raw frames. Control commands are written as lines, and their answers are
 * looked up in the child's collected output, starting from a given line index.
 */
#include "radiosim_session.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace radiosimtest {

Bytes hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        size_t used = 0;
        // A token with extra characters or more than two digits fails the test but is still pushed
        // as its low byte, so "1FF" adds 0xFF. stoul throws on a token that does not start with a
        // hex digit.
        unsigned long value = std::stoul(token, &used, 16);
        EXPECT_TRUE(used == token.size() && token.size() <= 2) << "bad hex token " << token;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// Gives uppercase pairs joined by single spaces, the same form as the tests' hex literals, so
// comparing hexOf strings yields readable failure messages.
std::string hexOf(const Bytes& bytes)
{
    std::string text;
    char part[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof(part), i ? " %02X" : "%02X", bytes[i]);
        text += part;
    }
    return text;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TempScenario::TempScenario(const std::string& json)
{
    char pattern[] = "/tmp/radiosim-test-XXXXXX";
    m_folder = mkdtemp(pattern) ? pattern : "/tmp";
    m_path = m_folder + "/scenario.json";
    std::ofstream(m_path) << json;
}

TempScenario::~TempScenario()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool RadiosimSession::start(const std::vector<std::string>& args)
{
    std::vector<std::string> argv { "radiosim" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::string line;
    if (!m_process.start(argv) || !m_process.waitForLine("radiosim ready ", 5000, &line))
        return false;
    // The endpoint is everything after "ready ". A "tcp " or "udp " endpoint is left for the test
    // to use; any other endpoint is opened as a serial port.
    m_endpoint = line.substr(line.find("ready ") + 6);
    if (m_endpoint.rfind("tcp ", 0) == 0 || m_endpoint.rfind("udp ", 0) == 0)
        return true;
    return reopen();
}

bool RadiosimSession::reopen()
{
    // Closing first lets reopen be called while a port is already open.
    m_port.close();
    std::string error;
    bool opened = m_port.open(m_endpoint, platform::SerialSettings {}, &error);
    EXPECT_TRUE(opened) << error;
    return opened;
}

bool RadiosimSession::write(const Bytes& bytes)
{
    // True only when every byte went out within 1000 ms.
    return m_port.write(bytes.data(), bytes.size(), 1000) == static_cast<long>(bytes.size());
}

Bytes RadiosimSession::read(int timeoutMs)
{
    Bytes buffer(8192);
    long n = m_port.readChunk(buffer.data(), buffer.size(), timeoutMs, kGapMs);
    // A timeout and an error (zero or negative) both give an empty result, which the tests read as
    // silence.
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
}

Bytes RadiosimSession::exchange(const Bytes& request, int timeoutMs)
{
    EXPECT_TRUE(write(request));
    return read(timeoutMs);
}

std::optional<std::string> RadiosimSession::waitFor(
    const std::function<bool(const std::string&)>& match, size_t from, int timeoutMs)
{
    uint64_t start = platform::monotonicMs();
    // Polls every 2 ms, copying all lines each time. With a timeout of 0 the lines are still
    // scanned once, which tests use to check that a line is absent.
    for (;;) {
        std::vector<std::string> lines = m_process.lines();
        for (size_t i = from; i < lines.size(); ++i) {
            if (match(lines[i]))
                return lines[i];
        }
        if (platform::monotonicMs() - start >= static_cast<uint64_t>(timeoutMs))
            return std::nullopt;
        platform::sleepMs(2);
    }
}

std::optional<std::string> RadiosimSession::waitForLine(const std::string& needle, size_t from, int timeoutMs)
{
    return waitFor([&](const std::string& line) { return line.find(needle) != std::string::npos; }, from, timeoutMs);
}

std::string RadiosimSession::command(const std::string& line)
{
    // Counting the lines before the write means only lines printed afterwards can be taken as the
    // answer. After 3000 ms the result is "(no answer)", which equals no expected answer.
    size_t from = lineCount();
    EXPECT_TRUE(m_process.writeLine(line));
    auto isAnswer
        = [](const std::string& l) { return l == "ok" || l.rfind("error ", 0) == 0 || l.rfind("state ", 0) == 0; };
    return waitFor(isAnswer, from, 3000).value_or("(no answer)");
}

} // namespace radiosimtest
