#pragma once

#include "child_process.h"

#include "platform/serial_port.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace radiosimtest {

using Bytes = std::vector<uint8_t>;

// "AB BC CD D1 AA" -> bytes; a test typo fails the test.
Bytes hex(const std::string& text);
std::string hexOf(const Bytes& bytes);
Bytes concat(std::initializer_list<Bytes> parts);

// A scenario file in a fresh temporary folder, removed with the object.
class TempScenario {
public:
    explicit TempScenario(const std::string& json);
    ~TempScenario();
    const std::string& path() const { return m_path; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_path;
};

// One radiosim started for a test, its pseudo-terminal opened as a serial port.
class RadiosimSession {
public:
    static constexpr int kReplyMs = 1000;
    static constexpr int kGapMs = 15; // the simulator writes a reply at once

    // Starts radiosim with these arguments and waits for its ready line;
    // opens the endpoint when it is a pseudo-terminal.
    bool start(const std::vector<std::string>& args);
    const std::string& endpoint() const { return m_endpoint; }
    // Opens the pseudo-terminal again (after the simulator closed and reopened it).
    bool reopen();
    testsupport::ChildProcess& process() { return m_process; }

    bool write(const Bytes& bytes);
    // One chunk: what arrives until the line is quiet for kGapMs.
    Bytes read(int timeoutMs = kReplyMs);
    Bytes exchange(const Bytes& request, int timeoutMs = kReplyMs);

    // Sends a control command and returns its answer line.
    std::string command(const std::string& line);
    // Waits for an output line (after line `from`) that matches.
    std::optional<std::string> waitFor(
        const std::function<bool(const std::string&)>& match, size_t from, int timeoutMs);
    // Waits for an output line containing `needle` printed after line `from`.
    std::optional<std::string> waitForLine(const std::string& needle, size_t from, int timeoutMs = 3000);
    size_t lineCount() const { return m_process.lines().size(); }

private:
    testsupport::ChildProcess m_process;
    platform::SerialPort m_port;
    std::string m_endpoint;
};

} // namespace radiosimtest
