/*
 * Holds what every link shares: a mutex-guarded queue of received chunks that the reader thread
 * fills and Read drains, the callback, and the reader thread's life. The reader either queues a
 * whole chunk through deliverReceived, or streams pieces through appendPiece and then closes the
 * burst with deliverReceived. Single-byte reads may consume a chunk while it grows; larger reads
 * wait for a complete one. At most kMaxChunks chunks are kept, the oldest going first, and derived
 * links must call stopReader before closing their descriptor.
 */
#include "transport/CCommunicateBase.h"

#include "api/LastError.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace radiocore {

void diagnostic(const char* format, ...)
{
    // Read once, on the first call; later changes to the environment are not seen.
    static const bool enabled = std::getenv("RADIOCORE_DEBUG") != nullptr;
    if (!enabled)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

CCommunicateBase::~CCommunicateBase()
{
    // Derived links close themselves; this only guards against a forgotten one.
    stopReader();
}

int CCommunicateBase::Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs)
{
    if (received)
        *received = 0;
    if (!m_connected.load()) {
        setLastError(QVWL_ERR_DEV_NOT_CONNECT);
        return 0;
    }
    // A zero time-out, null buffer or zero capacity returns success with nothing received and
    // leaves the queue alone.
    if (timeoutMs == 0 || !buffer || capacity == 0)
        return 1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_queueMutex);
    auto ready = [&] {
        if (m_queue.empty())
            return false;
        const Chunk& c = m_queue.front();
        // Capacity 1 may take bytes of a chunk still arriving; any larger capacity waits until the
        // front chunk is complete.
        return capacity == 1 ? c.taken < c.bytes.size() : c.complete;
    };
    if (!m_queueChanged.wait_until(lock, deadline, ready))
        return 1;
    Chunk& chunk = m_queue.front();
    if (capacity == 1) {
        buffer[0] = chunk.bytes[chunk.taken++];
        if (chunk.complete && chunk.taken == chunk.bytes.size())
            m_queue.pop_front();
        if (received)
            *received = 1;
        return 1;
    }
    // The whole front chunk leaves the queue even when capacity cut the copy short, so bytes
    // beyond capacity are not kept.
    size_t n = std::min<size_t>(chunk.bytes.size() - chunk.taken, capacity);
    std::memcpy(buffer, chunk.bytes.data() + chunk.taken, n);
    m_queue.pop_front();
    if (received)
        *received = static_cast<uint32_t>(n);
    return 1;
}

int CCommunicateBase::SetCallback(RWCallback callback)
{
    m_callback.store(callback);
    return 1;
}

void CCommunicateBase::appendPiece(const uint8_t* data, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // A new chunk starts when no burst is open, or the last chunk was completed or emptied
        // away by a write's clearQueue.
        if (!m_burstOpen || m_queue.empty() || m_queue.back().complete) {
            m_burstOpen = true;
            m_queue.emplace_back();
            if (m_queue.size() > kMaxChunks)
                m_queue.pop_front();
        }
        m_queue.back().bytes.insert(m_queue.back().bytes.end(), data, data + length);
    }
    m_queueChanged.notify_all();
}

void CCommunicateBase::deliverReceived(const uint8_t* data, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_burstOpen) {
            // The pieces are queued already, unless a write discarded them.
            m_burstOpen = false;
            if (!m_queue.empty() && !m_queue.back().complete) {
                m_queue.back().complete = true;
                // A chunk already read byte by byte to its end is dropped, so no empty complete
                // chunk stays at the back.
                if (m_queue.back().taken == m_queue.back().bytes.size())
                    m_queue.pop_back();
            }
        } else {
            m_queue.push_back({ std::vector<uint8_t>(data, data + length), 0, true });
            if (m_queue.size() > kMaxChunks)
                m_queue.pop_front();
        }
    }
    m_queueChanged.notify_all();
    // The callback gets the full chunk even when its queued pieces were discarded by a write.
    if (RWCallback cb = m_callback.load())
        cb(data, static_cast<uint32_t>(length), 0);
}

void CCommunicateBase::reportWritten(const uint8_t* data, size_t length)
{
    if (RWCallback cb = m_callback.load())
        cb(data, static_cast<uint32_t>(length), 1);
}

void CCommunicateBase::clearQueue()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
}

void CCommunicateBase::startReader()
{
    m_stop = false;
    m_reader = std::thread([this] { readerLoop(); });
}

void CCommunicateBase::stopReader()
{
    m_stop = true;
    // With no running thread there is nothing to wake or join; the flag stays set until
    // startReader clears it.
    if (m_reader.joinable()) {
        wakeReader();
        m_reader.join();
    }
}

void CCommunicateBase::sleepUnlessStopped(uint32_t ms) const
{
    uint64_t end = platform::monotonicMs() + ms;
    while (!m_stop.load()) {
        uint64_t now = platform::monotonicMs();
        if (now >= end)
            return;
        // Slices of at most 10 ms: for 25 ms it sleeps 10, 10 and 5, checking the stop flag
        // between them.
        platform::sleepMs(static_cast<uint32_t>(std::min<uint64_t>(end - now, 10)));
    }
}

} // namespace radiocore
