#pragma once

#include <string>

namespace radiosim {

// One line on standard error, prefixed with the program name.
void diagnostic(const std::string& text);

// A line for the log on standard output (what the network did, such as a
// frame lost over the air).
void notice(const std::string& text);

// For programs that run the module networks in-process and want no lines.
void muteDiagnostics(bool mute);

} // namespace radiosim
