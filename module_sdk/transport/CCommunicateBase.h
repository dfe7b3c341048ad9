#pragma once

#include "transport/ICommunicate.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace radiocore {

// What every link shares: the bounded queue of received chunks, the reader
// thread, the callback and the saved connection record.
class CCommunicateBase : public ICommunicate {
public:
    static constexpr size_t kMaxChunks = 100;

    ~CCommunicateBase() override;

    int IsOpen() override { return m_connected.load() ? 1 : 0; }
    int Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs) override;
    int SetCallback(RWCallback callback) override;
    uint32_t DefaultTimeoutMs() const override { return m_defaultTimeoutMs.load(); }

protected:
    // Called by the reader thread for every received chunk.
    void deliverReceived(const uint8_t* data, size_t length);
    // Bytes of a chunk still arriving: single-byte reads may take them at once.
    void appendPiece(const uint8_t* data, size_t length);
    // Called by the writing thread after a successful write.
    void reportWritten(const uint8_t* data, size_t length);
    void clearQueue();

    void startReader();
    // Sets the stop flag, wakes the reader and joins it. Must run before the
    // descriptor the reader uses is closed.
    void stopReader();
    bool stopping() const { return m_stop.load(); }
    // Sleeps in short slices, returning early when the reader is asked to stop.
    void sleepUnlessStopped(uint32_t ms) const;

    virtual void readerLoop() = 0;
    virtual void wakeReader() { }

    void setDefaultTimeout(int32_t ms) { m_defaultTimeoutMs = ms > 0 ? static_cast<uint32_t>(ms) : 0; }

    ConnectParam m_params {};
    std::atomic<bool> m_connected { false };

private:
    std::atomic<uint32_t> m_defaultTimeoutMs { 2000 };
    std::atomic<bool> m_stop { false };
    std::atomic<RWCallback> m_callback { nullptr };
    std::thread m_reader;

    std::mutex m_queueMutex; // guards m_queue
    std::condition_variable m_queueChanged;
    struct Chunk {
        std::vector<uint8_t> bytes;
        size_t taken = 0; // bytes already read one at a time
        bool complete = false;
    };
    std::deque<Chunk> m_queue;
    bool m_burstOpen = false; // pieces of the current burst went to the queue
};

} // namespace radiocore
