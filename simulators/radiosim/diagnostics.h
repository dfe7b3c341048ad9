#pragma once

#include <string>

namespace radiosim {

// One line on standard error, prefixed with the program name.
void diagnostic(const std::string& text);

} // namespace radiosim
