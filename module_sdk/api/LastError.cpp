#include "api/LastError.h"

#include <atomic>

namespace radiocore {

namespace {
// Written by the caller's thread and by transports; read by anyone.
std::atomic<int> g_lastError { 0 };
} // namespace

void setLastError(int code)
{
    g_lastError.store(code, std::memory_order_relaxed);
}

int lastError()
{
    return g_lastError.load(std::memory_order_relaxed);
}

} // namespace radiocore
