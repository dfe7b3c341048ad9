#include "api/LibraryFolder.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace radiocore {

std::string libraryFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    // The loader may name the file as it was asked for (relative, through links).
    char resolved[PATH_MAX];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace radiocore
