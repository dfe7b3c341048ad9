#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A program started by a test. Its standard output and error are collected
// line by line so the test can wait for a line instead of sleeping. The process
// is terminated (then killed) when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is a path; a bare name is looked up in the binary folder first.
    bool start(const std::vector<std::string>& argv);

    // Waits until a line containing `needle` appears among the lines from
    // number `from` on; false on time-out or exit. The line is returned in `line`.
    bool waitForLine(const std::string& needle, int timeoutMs, std::string* line = nullptr, size_t from = 0);
    // Sends a command line and waits for the first later line starting with
    // `answerPrefix`; returns it (empty on time-out).
    std::string ask(const std::string& command, const std::string& answerPrefix, int timeoutMs = 5000);
    size_t lineCount() const;

    // Sends one line (a newline is added) to the program's standard input.
    bool writeLine(const std::string& text);

    // All lines seen so far.
    std::vector<std::string> lines() const;

    // Sends SIGTERM, waits up to timeoutMs, then SIGKILL. Returns the exit status
    // as waitpid reports it, or -1.
    int stop(int timeoutMs = 2000);

    // Waits for the process to end by itself; returns its exit code or -1.
    int wait(int timeoutMs);

    pid_t pid() const { return m_pid; }
    bool running() const;

private:
    void readerLoop(int fd);

    pid_t m_pid = -1;
    int m_status = -1;
    int m_stdin = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex; // guards m_lines and m_eof
    std::vector<std::string> m_lines;
    bool m_eof = false;
};

// Folder of the test binary, where every program and data file of the build lives.
std::string binDir();

} // namespace testsupport
