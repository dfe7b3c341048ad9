#pragma once

// A link whose peer is played by a fuzz input, on a virtual clock: pauses and
// time-outs cost nothing, so every exchange runs at full speed.
#include "protocol/Clock.h"
#include "transport/ICommunicate.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

namespace fuzzing {

class VirtualClock : public radiocore::Clock {
public:
    uint64_t nowMs() override { return m_now; }
    void sleepMs(uint32_t ms) override { m_now += ms; }

private:
    uint64_t m_now = 1;
};

// The input is a list of answers, each: flags (bit 0: another chunk follows
// the same request; bit 1: the request's write fails), length, bytes. The first
// answer is what the peer says before any request (a sender waits for its
// receiver to start); each write takes the next answer and its followers as
// received chunks; a read with nothing queued waits out its time-out on the
// virtual clock.
class ScriptedLink : public radiocore::ICommunicate {
public:
    ScriptedLink(std::span<const uint8_t> script, VirtualClock& clock)
        : m_script(script)
        , m_clock(clock)
    {
        takeAnswer();
    }

    int Open(const ConnectParam*) override { return 1; }
    int Close() override { return 1; }
    int IsOpen() override { return 1; }
    int SetCallback(RWCallback) override { return 1; }
    uint32_t DefaultTimeoutMs() const override { return 1000; }

    int Write(const uint8_t*, uint32_t length, uint32_t* written, uint32_t) override
    {
        if (written)
            *written = 0;
        m_queue.clear();
        if (takeAnswer())
            return 0;
        if (written)
            *written = length;
        return 1;
    }

    int Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs) override
    {
        if (received)
            *received = 0;
        if (timeoutMs == 0 || capacity == 0)
            return 1;
        if (m_queue.empty()) {
            m_clock.sleepMs(timeoutMs);
            return 1;
        }
        std::vector<uint8_t>& chunk = m_queue.front();
        size_t n = std::min<size_t>(chunk.size(), capacity);
        std::memcpy(buffer, chunk.data(), n);
        if (capacity == 1 && chunk.size() > 1)
            chunk.erase(chunk.begin());
        else
            m_queue.pop_front();
        if (received)
            *received = static_cast<uint32_t>(n);
        return 1;
    }

private:
    // Queues the next answer; true when it says the write fails.
    bool takeAnswer()
    {
        bool fails = false;
        bool more = true;
        while (more && m_script.size() >= 2) {
            uint8_t flags = m_script[0];
            size_t n = std::min<size_t>(m_script[1], m_script.size() - 2);
            fails = fails || (flags & 2);
            if (n > 0)
                m_queue.emplace_back(m_script.begin() + 2, m_script.begin() + 2 + static_cast<long>(n));
            m_script = m_script.subspan(2 + n);
            more = flags & 1;
        }
        return fails;
    }

    std::span<const uint8_t> m_script;
    VirtualClock& m_clock;
    std::deque<std::vector<uint8_t>> m_queue;
};

} // namespace fuzzing
