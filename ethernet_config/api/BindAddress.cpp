/*
 * Holds one address string for the whole process; both the setter and the getter take the mutex,
 * and the getter returns a copy.
 */
#include "api/BindAddress.h"

#include <mutex>

namespace lansetup {

namespace {

std::mutex& bindMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& bindValue()
{
    static std::string value;
    return value;
}

} // namespace

std::string bindAddress()
{
    std::lock_guard lock(bindMutex());
    return bindValue();
}

void setBindAddress(const std::string& address)
{
    std::lock_guard lock(bindMutex());
    bindValue() = address;
}

} // namespace lansetup
