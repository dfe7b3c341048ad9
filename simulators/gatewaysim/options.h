#pragma once

#include "fault.h"

#include <string>
#include <vector>

namespace gatewaysim {

struct Options {
    std::string scenario;
    int count = 0;
    std::string firstIp = "127.0.0.2";
    bool anyAddress = false;
    bool searchOnly = false;
    int burst = 32; // answers sent per millisecond at most
    std::string serial; // path of a pseudo-terminal for the first CAN FD gateway
    std::vector<Fault> faults;
    bool quiet = false;
    bool silent = false; // no diagnostics (programs that drive the simulator's code directly)
};

enum class ParseResult { Run, Help, Error };

ParseResult parseOptions(int argc, char** argv, Options* options, std::string* error);
std::string usageText();

constexpr int kMaxCount = 60000;

} // namespace gatewaysim
