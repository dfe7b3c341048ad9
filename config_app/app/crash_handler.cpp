/*
 * Installs handlers for fatal signals. On a crash, the handler writes a dump file named after the
 * version and local time, reports its path on stderr, and lets the signal end the process.
 * InstallCrashHandler must run first: it copies the folder and version into fixed buffers, records
 * the UTC offset, warms up backtrace() and sets an alternate stack. The handler and its helpers
 * then use only that fixed storage, buffers on the stack and system calls.
 */
#include "app/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "foundation/app_paths.h"

// Everything the handler uses is prepared at install time: inside a signal handler
// only async-signal-safe calls are made (no allocation, no stdio, no locale).
namespace {

constexpr int kSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr size_t kPathMax = 1024;

char g_dumpDir[kPathMax];
char g_version[64];
long g_utcOffsetSeconds = 0;
// With this stack the handler can still run when the crash came from the normal stack overflowing.
alignas(16) char g_altStack[64 * 1024];

// A small text builder over a fixed buffer.
struct Text {
    // There is room for the dump folder plus the file name that follows it.
    char buf[kPathMax + 128];
    size_t len = 0;

    void add(const char* s)
    {
        // Text that does not fit is cut off, always leaving room for the terminator.
        while (*s != '\0' && len + 1 < sizeof(buf))
            buf[len++] = *s++;
        buf[len] = '\0';
    }
    // Digits are produced least significant first and copied out reversed. width pads with zeros,
    // so 7 in base 10 with width 2 gives "07".
    void addNumber(unsigned long value, unsigned base, int width)
    {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        while (n > 0 && len + 1 < sizeof(buf))
            buf[len++] = digits[--n];
        buf[len] = '\0';
    }
};

void writeAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        // A short write goes on from where it stopped. An error or zero-byte write ends the loop
        // quietly.
        const ssize_t n = ::write(fd, data, len);
        if (n <= 0)
            return;
        data += n;
        len -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const Text& text)
{
    writeAll(fd, text.buf, text.len);
}

// Local time as YYYYmmddHHMMSS from the offset measured at install time.
void addTimeStamp(Text& text)
{
    long long t = static_cast<long long>(::time(nullptr)) + g_utcOffsetSeconds;
    // Rounds downward for times before 1970, so secs stays within 0 to 86399.
    const long long days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const long long secs = t - days * 86400;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Gives fourteen digits: a four-digit year, then two digits each for month, day, hour, minute
    // and second.
    text.addNumber(static_cast<unsigned long>(year), 10, 4);
    text.addNumber(static_cast<unsigned long>(month), 10, 2);
    text.addNumber(static_cast<unsigned long>(day), 10, 2);
    text.addNumber(static_cast<unsigned long>(secs / 3600), 10, 2);
    text.addNumber(static_cast<unsigned long>(secs / 60 % 60), 10, 2);
    text.addNumber(static_cast<unsigned long>(secs % 60), 10, 2);
}

void copyMemoryMap(int out)
{
    const int in = ::open("/proc/self/maps", O_RDONLY);
    if (in < 0)
        return;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(in, chunk, sizeof(chunk))) > 0)
        writeAll(out, chunk, static_cast<size_t>(n));
    ::close(in);
}

void writeDump(int fd, int sig, const siginfo_t* info)
{
    Text head;
    head.add("version ");
    head.add(g_version);
    head.add("\nsignal ");
    head.addNumber(static_cast<unsigned long>(sig), 10, 1);
    head.add(" (");
    // sigabbrev_np returns a null pointer for numbers it does not know.
    head.add(sigabbrev_np(sig) != nullptr ? sigabbrev_np(sig) : "?");
    head.add(")\naddress 0x");
    head.addNumber(reinterpret_cast<unsigned long>(info != nullptr ? info->si_addr : nullptr), 16, 1);
    head.add("\nthread ");
    head.addNumber(static_cast<unsigned long>(::gettid()), 10, 1);
    head.add("\n\nbacktrace:\n");
    writeText(fd, head);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    const char mapTitle[] = "\nmemory map:\n";
    writeAll(fd, mapTitle, sizeof(mapTitle) - 1);
    copyMemoryMap(fd);
}

void onCrash(int sig, siginfo_t* info, void*)
{
    ::mkdir(g_dumpDir, 0755);
    Text path;
    path.add(g_dumpDir);
    path.add("/");
    path.add(g_version);
    path.add("_");
    addTimeStamp(path);
    path.add(".dmp");
    // A second crash within the same second replaces the earlier file.
    const int fd = ::open(path.buf, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Text message;
    message.add("Application crashed !!! \n\n");
    // When the file cannot be opened, the message is still printed, without a path.
    if (fd >= 0) {
        writeDump(fd, sig, info);
        ::close(fd);
        message.add(path.buf);
    }
    message.add("\n");
    writeText(STDERR_FILENO, message);
    // End the process the way the signal would have.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void copyText(char* dest, size_t capacity, const std::string& text)
{
    // Longer text is cut to capacity - 1 bytes, leaving room for the terminator.
    const size_t n = std::min(capacity - 1, text.size());
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

} // namespace

bool InstallCrashHandler(const std::string& dumpDir, const std::string& versionText)
{
    copyText(g_dumpDir, sizeof(g_dumpDir), dumpDir);
    copyText(g_version, sizeof(g_version), versionText);
    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC and is added to the current time in addTimeStamp.
    g_utcOffsetSeconds = local.tm_gmtoff;
    // backtrace() loads its unwinder on first use, which may allocate: do it now.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    // On failure, no handler is installed at all.
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;
    struct sigaction action { };
    action.sa_sigaction = onCrash;
    // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
    // the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int sig : kSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

std::string DefaultDumpDir()
{
    const QString programDir = GetProgramDir();
    // Falls back to the user configuration folder when the program's folder cannot be written.
    const QString base = IsDirWritable(programDir) ? programDir : GetUserConfigDir();
    return (base + QStringLiteral("dump")).toStdString();
}
