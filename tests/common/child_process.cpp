/*
 * Runs a program as a child process, with a pipe into its standard input and a second pipe that
 * carries both its output and its errors. A reader thread cuts that output into lines and appends
 * them under m_mutex. ask and waitForLine poll those lines every 2 ms until a match, end of output
 * or time-out. start must succeed before writeLine or ask can send anything. stop closes standard
 * input, sends SIGTERM and then SIGKILL, reaps the child through wait and joins the reader.
 */
#include "child_process.h"

#include "platform/clock.h"
#include "platform/program_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

std::string binDir()
{
    return platform::programDirectory();
}

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv)
{
    // A second start is refused while a child is held; wait and stop reset m_pid to -1, which
    // allows a new start.
    if (argv.empty() || m_pid > 0)
        return false;
    // A child that exits early must not take the test down when we write to it.
    signal(SIGPIPE, SIG_IGN);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
        m_eof = false;
    }
    m_status = -1;
    std::string program = argv[0];
    // A bare name is taken from binDir only when an executable of that name is there; otherwise
    // execvp searches PATH for it.
    if (program.find('/') == std::string::npos && access(platform::joinPath(binDir(), program).c_str(), X_OK) == 0)
        program = platform::joinPath(binDir(), program);

    int pipefd[2];
    int inpipe[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the executed program; the copies made by dup2
    // lose the flag, so the child's standard streams survive exec.
    if (pipe2(pipefd, O_CLOEXEC) != 0)
        return false;
    if (pipe2(inpipe, O_CLOEXEC) != 0) {
        close(pipefd[0]);
        close(pipefd[1]);
        return false;
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args[0] = const_cast<char*>(program.c_str());
    args.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : { pipefd[0], pipefd[1], inpipe[0], inpipe[1] })
            close(fd);
        return false;
    }
    if (pid == 0) {
        dup2(inpipe[0], STDIN_FILENO);
        dup2(pipefd[1], STDOUT_FILENO);
        dup2(pipefd[1], STDERR_FILENO);
        // The child leads a process group of its own.
        setpgid(0, 0);
        execvp(args[0], args.data());
        // If exec fails, the child exits with 127, and wait reports that code.
        _exit(127);
    }
    // The parent must drop its write end, or the reader would never see end of file after the
    // child exits.
    close(pipefd[1]);
    close(inpipe[0]);
    m_stdin = inpipe[1];
    m_pid = pid;
    m_reader = std::thread(&ChildProcess::readerLoop, this, pipefd[0]);
    return true;
}

void ChildProcess::readerLoop(int fd)
{
    std::string pending;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0)
            break;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        // Each complete line is moved out of `pending`; a partial line stays there until more data
        // arrives or the pipe closes.
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    }
    close(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A last line without a newline is still kept, and it is added before m_eof is set.
    if (!pending.empty())
        m_lines.push_back(pending);
    m_eof = true;
}

size_t ChildProcess::lineCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}

std::string ChildProcess::ask(const std::string& command, const std::string& answerPrefix, int timeoutMs)
{
    // Lines already present are skipped, so an answer to an earlier command cannot match.
    size_t from = lineCount();
    if (!writeLine(command))
        return {};
    uint64_t start = platform::monotonicMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (; from < m_lines.size(); ++from)
                if (m_lines[from].rfind(answerPrefix, 0) == 0)
                    return m_lines[from];
            // m_eof is tested only after the scan, so lines the child printed before it exited are
            // still found.
            if (m_eof)
                return {};
        }
        // A timeoutMs of 0 or less still scans once before giving up.
        if (platform::monotonicMs() - start >= static_cast<uint64_t>(timeoutMs))
            return {};
        platform::sleepMs(2);
    }
}

bool ChildProcess::waitForLine(const std::string& needle, int timeoutMs, std::string* line, size_t from)
{
    uint64_t start = platform::monotonicMs();
    size_t checked = from;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (; checked < m_lines.size(); ++checked) {
                // Unlike ask, which needs a prefix, this matches the needle anywhere in a line.
                if (m_lines[checked].find(needle) != std::string::npos) {
                    if (line)
                        *line = m_lines[checked];
                    return true;
                }
            }
            if (m_eof)
                return false;
        }
        if (platform::monotonicMs() - start >= static_cast<uint64_t>(timeoutMs))
            return false;
        platform::sleepMs(2);
    }
}

bool ChildProcess::writeLine(const std::string& text)
{
    if (m_stdin < 0)
        return false;
    std::string line = text + "\n";
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(m_stdin, line.data() + done, line.size() - done);
        // With SIGPIPE ignored, writing to a child that has exited fails here instead of killing
        // the test.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> ChildProcess::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool ChildProcess::running() const
{
    // Signal 0 only checks that the process exists, so a child that has exited but is not yet
    // reaped still counts as running.
    return m_pid > 0 && kill(m_pid, 0) == 0;
}

int ChildProcess::wait(int timeoutMs)
{
    if (m_pid <= 0)
        return m_status;
    uint64_t start = platform::monotonicMs();
    for (;;) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            // A child ended by a signal also yields -1, the same value as a time-out.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (m_reader.joinable())
                m_reader.join();
            return m_status;
        }
        if (platform::monotonicMs() - start >= static_cast<uint64_t>(timeoutMs))
            return -1;
        platform::sleepMs(2);
    }
}

int ChildProcess::stop(int timeoutMs)
{
    if (m_stdin >= 0) {
        close(m_stdin);
        m_stdin = -1;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // m_pid separates the two cases of -1: it is already -1 when the child died from SIGTERM,
        // so SIGKILL is sent only after a real time-out.
        if (wait(timeoutMs) == -1 && m_pid > 0) {
            kill(m_pid, SIGKILL);
            wait(5000);
        }
    }
    if (m_reader.joinable())
        m_reader.join();
    return m_status;
}

} // namespace testsupport
