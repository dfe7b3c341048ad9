/*
 * Writes one log line per call: diagnostics go to standard error with a "radiosim: " prefix, and
 * notices go to standard output. Each is flushed at once. Both are dropped while the shared
 * g_muted flag is set by muteDiagnostics.
 */
#include "diagnostics.h"

#include <cstdio>

namespace radiosim {

namespace {
bool g_muted = false;
} // namespace

void muteDiagnostics(bool mute)
{
    g_muted = mute;
}

void diagnostic(const std::string& text)
{
    if (g_muted)
        return;
    std::string line = "radiosim: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void notice(const std::string& text)
{
    if (g_muted)
        return;
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace radiosim
