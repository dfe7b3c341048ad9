#include "diagnostics.h"

#include <cstdio>

namespace radiosim {

void diagnostic(const std::string& text)
{
    std::string line = "radiosim: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace radiosim
