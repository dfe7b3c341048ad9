#pragma once

// The names a shared library exports (nm -D --defined-only), for tests that
// check a library shows nothing but its API.
#include <cstdio>
#include <set>
#include <string>

namespace testsupport {

// Empty when nm cannot be run on the library.
inline std::set<std::string> exportedSymbols(const std::string& library)
{
    std::set<std::string> symbols;
    FILE* pipe = popen(("nm -D --defined-only " + library).c_str(), "r");
    if (!pipe)
        return symbols;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe)) {
        char kind = 0;
        char name[400] = {};
        unsigned long long address = 0;
        if (std::sscanf(line, "%llx %c %399s", &address, &kind, name) == 3
            && (kind == 'T' || kind == 'D' || kind == 'B' || kind == 'W' || kind == 'V' || kind == 'i'))
            symbols.insert(name);
    }
    if (pclose(pipe) != 0)
        symbols.clear();
    return symbols;
}

} // namespace testsupport
