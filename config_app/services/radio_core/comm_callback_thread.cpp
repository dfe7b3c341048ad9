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
    if (g_current != nullptr)
        g_current->Enqueue(data, length, direction == 0);
}

void CommCallbackThread::Enqueue(const uint8_t* data, uint32_t length, bool received)
{
    if (length == 0 || data == nullptr)
        return;
    RwRecord record;
    record.bytes.assign(data, data + length);
    record.length = static_cast<int>(length);
    record.received = received;
    record.time = static_cast<int64_t>(std::time(nullptr));
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(record));
    m_wake.notify_one();
}

void CommCallbackThread::SetStop()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
}

size_t CommCallbackThread::QueuedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

int CommCallbackThread::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_queue.empty()) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            continue;
        }
        RwRecord record = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        // Waits for the terminal; the producers are never held up by it.
        m_hub.Send<MSG_RW_DATA>(WND_OUTPUT, record);
        lock.lock();
    }
    return 0;
}
