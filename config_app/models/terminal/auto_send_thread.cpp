#include "models/terminal/auto_send_thread.h"

#include <chrono>

#include "platform/clock.h"

CAutoSendThread::~CAutoSendThread()
{
    StopSending();
    Join();
}

bool CAutoSendThread::StartSending(int periodMs)
{
    if (IsRunning())
        return false;
    SetPeriod(periodMs);
    m_flag.store(true);
    if (!Start()) {
        m_flag.store(false);
        return false;
    }
    return true;
}

void CAutoSendThread::StopSending()
{
    {
        std::lock_guard lock(m_mutex);
        m_flag.store(false);
    }
    m_wake.notify_all();
}

void CAutoSendThread::SetPeriod(int periodMs)
{
    {
        std::lock_guard lock(m_mutex);
        m_periodMs.store(periodMs);
    }
    m_wake.notify_all();
}

int CAutoSendThread::Run()
{
    while (m_flag.load()) {
        const auto started = static_cast<int64_t>(platform::monotonicMs());
        if (!m_send()) {
            m_flag.store(false);
            if (m_onFailure)
                m_onFailure();
            break;
        }
        // The period is read again on every wake-up, so a new period counts at once.
        std::unique_lock lock(m_mutex);
        while (m_flag.load()) {
            const int64_t left = started + m_periodMs.load() - static_cast<int64_t>(platform::monotonicMs());
            if (left <= 0)
                break;
            m_wake.wait_for(lock, std::chrono::milliseconds(left));
        }
    }
    return 0;
}
