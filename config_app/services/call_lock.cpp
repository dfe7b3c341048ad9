#include "services/call_lock.h"

#include <climits>

#include "foundation/ui_dispatcher.h"

void CCallLock::lock()
{
    if (m_mutex.try_lock())
        return;
    if (m_ui != nullptr && m_ui->IsUiThread()) {
        m_ui->WaitUntil([this] { return m_mutex.try_lock(); }, INT_MAX);
        return;
    }
    m_mutex.lock();
}
