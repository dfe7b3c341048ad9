#pragma once

#include <string>

namespace platform {

// Folder of the running executable, without a trailing slash. Data files ship
// beside the executables, so this is where they are looked up.
std::string programDirectory();

// dir + "/" + name, without doubling a slash that dir already ends with.
std::string joinPath(const std::string& dir, const std::string& name);

} // namespace platform
