#pragma once

#include <string>

namespace lansetup {

// The process-wide local address every new socket binds to (empty: the system's choice).
std::string bindAddress();
void setBindAddress(const std::string& address);

} // namespace lansetup
