#include "services/radio_core/serialised_radio_core.h"

namespace {

// The library's last error right after this thread's last call (-1: no call yet).
thread_local int t_lastError = -1;

} // namespace

void CSerialisedRadioCore::rememberLastError(int code)
{
    t_lastError = code;
}

int CSerialisedRadioCore::GetLastError()
{
    if (t_lastError >= 0)
        return t_lastError;
    std::lock_guard guard(m_lock);
    return m_library.GetLastError();
}
