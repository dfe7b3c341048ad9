#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace gatewaysim {

// One thread waits on every socket and timer (epoll). Handlers may add and
// remove descriptors and timers while events are being delivered.
class EventLoop {
public:
    using Handler = std::function<void(uint32_t events)>;
    using TimerId = uint64_t;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool ok() const { return m_epoll >= 0; }
    bool add(int fd, uint32_t events, Handler handler);
    bool modify(int fd, uint32_t events);
    void remove(int fd);

    TimerId addTimer(int delayMs, std::function<void()> action);
    void cancelTimer(TimerId id);

    // Runs until quit(); false when waiting failed.
    bool run();
    void quit() { m_running = false; }

private:
    int nextTimeoutMs() const;
    void runDueTimers();

    struct Registration {
        int fd;
        Handler handler;
    };

    int m_epoll = -1;
    bool m_running = false;
    uint64_t m_nextToken = 1;
    // Events carry a token, not the descriptor: a descriptor closed and reused
    // within one batch of events never reaches the new owner's handler.
    std::unordered_map<uint64_t, std::shared_ptr<Registration>> m_byToken;
    std::unordered_map<int, uint64_t> m_tokenOfFd;
    TimerId m_nextTimer = 1;
    std::multimap<uint64_t, std::pair<TimerId, std::function<void()>>> m_timers; // due time -> timer
};

} // namespace gatewaysim
