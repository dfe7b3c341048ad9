#pragma once

#include "scenario.h"

#include <optional>
#include <string>
#include <vector>

namespace radiosim {

struct Options {
    enum class LinkKind { Pty, Tcp, Udp };
    LinkKind link = LinkKind::Pty;
    std::string ptyPath; // symlink to the slave side (empty: none)
    uint16_t tcpPort = 0;
    std::string udpGroup;
    uint16_t udpPort = 0;
    std::string scenarioPath;
    std::optional<Family> family; // built-in network when no scenario file is given
    size_t meshNodes = 0; // a generated mesh of this many nodes (0: none)
    std::string meshType = "QorMesh";
    std::vector<std::string> faults;
    ScenarioOverrides overrides;
    uint32_t latencyMs = 10;
    bool quiet = false;
    bool help = false;
};

// False with a message for anything it cannot use.
bool parseOptions(int argc, char** argv, Options* out, std::string* error);
const char* helpText();

} // namespace radiosim
