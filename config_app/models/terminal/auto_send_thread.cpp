/*
 * Runs the terminal's timed sending on a worker thread. Each pass calls the send callback, then
 * waits until one period after that send began, so the period counts from the start of a send, not
 * its end.
 */
#include "models/terminal/auto_send_thread.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/clock.h"

bool CAutoSendThread::StartSending(int periodMs)
{
    m_periodMs.store(periodMs);
    return Begin();
}

void CAutoSendThread::SetPeriod(int periodMs)
{
    m_periodMs.store(periodMs);
    Wake();
}

int CAutoSendThread::Run()
{
    while (!StopRequested()) {
        const auto started = static_cast<int64_t>(platform::monotonicMs());
        if (!m_send()) {
            // Stop comes before onFailure, so Sending() already reads false inside the failure
            // handler.
            Stop();
            if (m_onFailure)
                m_onFailure();
            break;
        }
        // The period is read again on every wake-up, so a new period counts at once.
        for (;;) {
            // Example: the send began at 1000 ms with period 500, and it is now 1200, so 300 ms
            // are left; a period set to 100 meanwhile gives -100, and the next send starts at
            // once.
            const int64_t left = started + m_periodMs.load() - static_cast<int64_t>(platform::monotonicMs());
            if (left <= 0 || !WaitFor(static_cast<int>(std::min<int64_t>(left, INT32_MAX))))
                break;
        }
    }
    return 0;
}
