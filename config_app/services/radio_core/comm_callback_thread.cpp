/*
 * RwCallback has no context, so it reaches the active thread through g_current under
 * g_currentMutex. Enqueue adds the block to the queue and wakes Run only when the queue was empty.
 * Run sleeps until data waits and kMinInterval has passed since the last delivery. It then takes
 * the whole queue as one batch and sends it with the mutex released.
 */
#include "services/radio_core/comm_callback_thread.h"

#include <ctime>

#include "hub/message_hub.h"

namespace {

std::mutex g_currentMutex; // guards g_current against a callback racing a shutdown
CommCallbackThread* g_current = nullptr;

} // namespace

CommCallbackThread::CommCallbackThread(CMessageHub& hub)
    : m_hub(hub)
{
}

CommCallbackThread::~CommCallbackThread()
{
    {
        std::lock_guard lock(g_currentMutex);
        if (g_current == this)
            g_current = nullptr;
    }
    SetStop();
    Join();
}

void CommCallbackThread::MakeCurrent(CommCallbackThread* thread)
{
    std::lock_guard lock(g_currentMutex);
    g_current = thread;
}

void CommCallbackThread::RwCallback(const uint8_t* data, uint32_t length, uint32_t direction)
{
    std::lock_guard lock(g_currentMutex);
    // direction 0 is recorded as received, any other value as not received.
    if (g_current != nullptr)
        g_current->Enqueue(data, length, direction == 0);
}

void CommCallbackThread::Enqueue(const uint8_t* data, uint32_t length, bool received)
{
    if (length == 0 || data == nullptr)
        return;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_queue.Empty();
    m_queue.Add(data, length, received, now);
    if (wasEmpty)
        m_wake.notify_one();
}

void CommCallbackThread::SetStop()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
}

size_t CommCallbackThread::QueuedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.QueuedBytes();
}

int CommCallbackThread::Run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextDelivery = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_queue.Empty()) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.Empty(); });
            continue;
        }
        if (Clock::now() < nextDelivery) {
            // Only m_stop ends this wait early; new blocks join the batch due at nextDelivery.
            m_wake.wait_until(lock, nextDelivery, [this] { return m_stop; });
            continue;
        }
        const TrafficBatch batch = m_queue.Take();
        lock.unlock();
        // Waits for the terminal; the producers only fill the bounded queue meanwhile.
        m_hub.Send<MSG_RW_DATA>(WND_OUTPUT, batch);
        lock.lock();
        nextDelivery = Clock::now() + kMinInterval;
    }
    return 0;
}
