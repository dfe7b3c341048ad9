/*
 * Wraps one epoll descriptor and a time-ordered map of timers into a single-threaded loop. add
 * registers a descriptor under a fresh token, and epoll hands that token back with each event. run
 * waits with a timeout taken from the earliest timer, dispatches each ready handler by token, then
 * fires every timer that is due. modify and remove find the token through the descriptor map, so a
 * descriptor must be added before either works.
 */
#include "event_loop.h"

#include "platform/clock.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace gatewaysim {

// If epoll_create1 fails, m_epoll stays negative and ok() reports false.
EventLoop::EventLoop()
    : m_epoll(epoll_create1(EPOLL_CLOEXEC))
{
}

EventLoop::~EventLoop()
{
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool EventLoop::add(int fd, uint32_t events, Handler handler)
{
    // Tokens are never reused, so a late event for a removed registration finds nothing in
    // m_byToken.
    uint64_t token = m_nextToken++;
    epoll_event ev {};
    ev.events = events;
    ev.data.u64 = token;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0)
        return false;
    // The maps are filled only after epoll accepted the descriptor, so a failed add leaves no
    // entry, though its token number is spent.
    m_byToken[token] = std::make_shared<Registration>(Registration { fd, std::move(handler) });
    m_tokenOfFd[fd] = token;
    return true;
}

bool EventLoop::modify(int fd, uint32_t events)
{
    auto it = m_tokenOfFd.find(fd);
    if (it == m_tokenOfFd.end())
        return false;
    epoll_event ev {};
    ev.events = events;
    ev.data.u64 = it->second;
    return epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void EventLoop::remove(int fd)
{
    auto it = m_tokenOfFd.find(fd);
    if (it == m_tokenOfFd.end())
        return;
    // run holds its own shared_ptr copy, so a handler may remove its own descriptor while it is
    // running.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    m_byToken.erase(it->second);
    m_tokenOfFd.erase(it);
}

EventLoop::TimerId EventLoop::addTimer(int delayMs, std::function<void()> action)
{
    TimerId id = m_nextTimer++;
    // Negative delays count as zero: delayMs -5 at time 1000 makes the timer due at 1000, and it
    // runs on the next pass.
    m_timers.emplace(platform::monotonicMs() + static_cast<uint64_t>(delayMs < 0 ? 0 : delayMs),
        std::make_pair(id, std::move(action)));
    return id;
}

void EventLoop::cancelTimer(TimerId id)
{
    // This is a linear scan because the map is keyed by due time, not by id; an unknown or already
    // fired id is ignored.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.first == id) {
            m_timers.erase(it);
            return;
        }
    }
}

int EventLoop::nextTimeoutMs() const
{
    if (m_timers.empty())
        return -1;
    uint64_t now = platform::monotonicMs();
    uint64_t due = m_timers.begin()->first;
    // A timer that is already due gives 0, so epoll_wait returns at once; due 1500 at now 1200
    // waits 300 ms.
    return due <= now ? 0 : static_cast<int>(due - now);
}

void EventLoop::runDueTimers()
{
    uint64_t now = platform::monotonicMs();
    while (!m_timers.empty() && m_timers.begin()->first <= now) {
        // The action is moved out and erased before it runs, so an action that adds or cancels
        // timers never meets its own entry.
        auto action = std::move(m_timers.begin()->second.second);
        m_timers.erase(m_timers.begin());
        action();
    }
}

bool EventLoop::run()
{
    m_running = true;
    std::vector<epoll_event> events(256);
    while (m_running) {
        int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), nextTimeoutMs());
        // On EINTR, n is -1, so dispatch is skipped but the due timers still run.
        if (n < 0 && errno != EINTR)
            return false;
        // m_running is checked for each event, so quit() from a handler stops delivery of the rest
        // of the batch.
        for (int i = 0; i < n && m_running; ++i) {
            auto it = m_byToken.find(events[i].data.u64);
            if (it == m_byToken.end())
                continue;
            auto registration = it->second; // stays alive while its handler runs
            registration->handler(events[i].events);
        }
        runDueTimers();
    }
    return true;
}

} // namespace gatewaysim
