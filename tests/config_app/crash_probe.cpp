// Child program of the crash handler test: arms the handler with the given dump
// folder, then dies by the named fault.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/crash_handler.h"
#include "app/radio_desk_app.h"

namespace {

volatile int* g_nowhere = nullptr;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!InstallCrashHandler(argv[1], CRadioDeskApp::kVersionText))
        return 3;
    std::fflush(stdout);
    if (std::strcmp(argv[2], "segv") == 0)
        *g_nowhere = 1;
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    return 0;
}
