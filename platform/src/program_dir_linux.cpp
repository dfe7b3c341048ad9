/*
 * Finds the directory holding the running executable through the /proc/self/exe link, falling back
 * to "." when it cannot be read, and joins a directory and a name, adding a slash only when the
 * directory lacks one.
 */
#include "platform/program_dir.h"

#include <unistd.h>

#include <climits>

namespace platform {

std::string programDirectory()
{
    char path[PATH_MAX];
    // readlink does not terminate the text, so the returned length bounds the string; one byte is
    // kept spare.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return exe.substr(0, slash);
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

} // namespace platform
