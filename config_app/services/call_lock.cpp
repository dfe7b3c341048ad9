/*
 * Gives a waiting UI thread the next turn: workers wait until no UI wait is counted, the UI thread
 * counts itself while its dispatcher retries try_lock, and unlock wakes it at once.
 */
#include "services/call_lock.h"

#include <climits>

#include "foundation/ui_dispatcher.h"

void CCallLock::lock()
{
    if (m_ui != nullptr && m_ui->IsUiThread()) {
        lockOnUiThread();
        return;
    }
    {
        std::unique_lock turn(m_turnMutex);
        m_turn.wait(turn, [this] { return m_uiWaiting == 0; });
    }
    m_mutex.lock();
}

void CCallLock::unlock()
{
    m_mutex.unlock();
    std::lock_guard turn(m_turnMutex);
    if (m_uiWaiting > 0)
        m_ui->Wake(); // its turn now, not at its next look
}

void CCallLock::lockOnUiThread()
{
    // An uncontended lock skips the count, so workers never stall for it.
    if (m_mutex.try_lock())
        return;
    setUiWaiting(+1);
    m_ui->WaitUntil([this] { return m_mutex.try_lock(); }, INT_MAX);
    setUiWaiting(-1);
}

void CCallLock::setUiWaiting(int change)
{
    {
        std::lock_guard turn(m_turnMutex);
        m_uiWaiting += change;
    }
    if (change < 0)
        m_turn.notify_all();
}
