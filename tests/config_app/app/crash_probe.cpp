// Child program of the crash handler test: arms the handler with the given dump
// folder, then dies by the named fault.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/crash_handler.h"
#include "app/radio_desk_app.h"

namespace {

// A page that may not be touched: writing to it is a real fault, which the
// sanitizers do not intercept before the signal.
volatile int* forbiddenPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!InstallCrashHandler(argv[1], CRadioDeskApp::kVersionText))
        return 3;
    if (std::strcmp(argv[2], "segv") == 0) {
        if (volatile int* page = forbiddenPage())
            *page = 1;
        return 4;
    }
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    return 0;
}
