#pragma once

#include <string>

namespace radiocore {

// Folder of the file this code was loaded from (libRadioCore.so, or the program
// that links the internals statically), without a trailing slash; empty when the
// loader cannot tell.
std::string libraryFolder();

} // namespace radiocore
