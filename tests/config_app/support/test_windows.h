/*
 * Test doubles for the message hub: a window that keeps a copy of each event it is sent, and a
 * sink that records message boxes instead of showing them. Each recorded event keeps its id, the
 * thread that delivered it and copies of the records it carried, so tests can inspect them after
 * the event object is gone. Both classes guard their lists with a mutex and hand out copies, so
 * worker threads may deliver while a test reads.
 */
#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/messenger.h"
#include "hub/events/all.h"
#include "hub/hub_window.h"

// What a window saw of one event, with copies of the records it carried.
struct SeenEvent {
    int id = 0;
    int arg2 = 0; // the number of MSG_STATUS_TEXT and of the *_DONE events
    QString text; // MSG_STATUS_TEXT, MSG_LOG_TEXT, *_DONE, MSG_ROUTE_DETECTED
    DeviceInfo info; // MSG_DEVICE_ADDED, MSG_DEVICE_LOADED
    std::vector<PropItem> items; // MSG_DEVICE_LOADED
    std::vector<TopologyNodeInfo> nodes; // MSG_TOPOLOGY_RESULT
    NearNetRecord network; // MSG_NEAR_NET_FOUND
    TrafficBatch traffic; // MSG_RW_DATA
    int channel = 0; // MSG_SEARCH_CHANNEL
    int handle = 0; // MSG_LOCAL_LOADED
    std::thread::id thread;
};

// A window that records every event it receives; `onEvent` may answer requests.
class RecordingWindow : public IHubWindow {
public:
    std::function<void(const HubEvent&)> onEvent;

    // The callback runs before the lock is taken, so it may call Events or Clear on this window
    // without deadlocking; the event is stored only after the callback returns.
    void OnHubEvent(const HubEvent& event) override
    {
        SeenEvent e;
        e.id = event.Id();
        // The delivering thread is kept so a test can check whether an event arrived on the UI
        // thread or on a worker.
        e.thread = std::this_thread::get_id();
        copyRecords(event, e);
        if (onEvent)
            onEvent(event);
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
    }

    // Returns a copy taken under the lock, so a caller can iterate it while deliveries go on.
    std::vector<SeenEvent> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<SeenEvent> EventsOf(int id) const
    {
        std::vector<SeenEvent> out;
        for (auto& e : Events())
            if (e.id == id)
                out.push_back(e);
        return out;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    // As<Id> gives null for an event of another id; otherwise its first record is taken as the
    // text and its second as the number.
    template <int Id> static bool textAndNumber(const HubEvent& event, SeenEvent& e)
    {
        const auto* typed = event.template As<Id>();
        if (typed == nullptr)
            return false;
        e.text = typed->arg1;
        e.arg2 = typed->arg2;
        return true;
    }

    static void copyRecords(const HubEvent& event, SeenEvent& e)
    {
        // The four events carrying a text and a number are tried first; the chain below fills at
        // most one field, and any other event keeps only its id and thread.
        if (textAndNumber<MSG_STATUS_TEXT>(event, e) || textAndNumber<MSG_UPGRADE_DONE>(event, e)
            || textAndNumber<MSG_BACKUP_DONE>(event, e) || textAndNumber<MSG_RESTORE_BACKUP_DONE>(event, e))
            return;
        if (const auto* log = event.As<MSG_LOG_TEXT>())
            e.text = log->arg1;
        else if (const auto* added = event.As<MSG_DEVICE_ADDED>())
            e.info = added->arg1;
        else if (const auto* loaded = event.As<MSG_DEVICE_LOADED>()) {
            e.info = loaded->arg1;
            e.items = loaded->arg2;
        } else if (const auto* topology = event.As<MSG_TOPOLOGY_RESULT>())
            e.nodes = topology->arg1;
        else if (const auto* network = event.As<MSG_NEAR_NET_FOUND>())
            e.network = network->arg1;
        else if (const auto* traffic = event.As<MSG_RW_DATA>())
            e.traffic = traffic->arg1;
        else if (const auto* route = event.As<MSG_ROUTE_DETECTED>())
            e.text = route->arg1.resultPath;
        else if (const auto* channel = event.As<MSG_SEARCH_CHANNEL>())
            e.channel = channel->arg1;
        else if (const auto* local = event.As<MSG_LOCAL_LOADED>())
            e.handle = local->arg1;
    }

    mutable std::mutex m_mutex; // guards m_events
    std::vector<SeenEvent> m_events;
};

struct ShownBox {
    QString text;
    QString caption;
    MessageIcon icon;
    IWindow* owner;
    std::thread::id thread;
};

// Captures message boxes instead of showing them.
class CapturingSink : public IMessageSink {
public:
    int answer = MB_OK;

    // Records text, caption, icon, owner and the calling thread, and answers every box with the
    // current value of answer.
    int Show(const QString& text, const QString& caption, MessageIcon icon, int, IWindow* owner, int) override
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({ text, caption, icon, owner, std::this_thread::get_id() });
        return answer;
    }
    std::vector<ShownBox> Boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_boxes.clear();
    }

private:
    mutable std::mutex m_mutex; // guards m_boxes
    std::vector<ShownBox> m_boxes;
};
