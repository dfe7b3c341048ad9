#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/messenger.h"
#include "hub/hub_records.h"
#include "hub/hub_window.h"

// What a window saw of one event, with copies of the records it carried.
struct SeenEvent {
    int id = 0;
    EventArg arg1 = 0;
    EventArg arg2 = 0;
    QString text; // MSG_STATUS_TEXT, MSG_LOG_TEXT, *_DONE
    DeviceInfo info; // MSG_DEVICE_ADDED, MSG_DEVICE_LOADED
    std::vector<PropItem> items; // MSG_DEVICE_LOADED
    std::vector<TopologyNodeInfo> nodes; // MSG_TOPOLOGY_RESULT
    NearNetRecord network; // MSG_NEAR_NET_FOUND
    RwRecord rw; // MSG_RW_DATA
    std::thread::id thread;
};

// A window that records every event it receives; `onEvent` may answer requests.
class RecordingWindow : public IHubWindow {
public:
    std::function<void(int, EventArg, EventArg)> onEvent;

    void OnHubEvent(int id, EventArg arg1, EventArg arg2) override
    {
        SeenEvent e;
        e.id = id;
        e.arg1 = arg1;
        e.arg2 = arg2;
        e.thread = std::this_thread::get_id();
        copyRecords(e);
        if (onEvent)
            onEvent(id, arg1, arg2);
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
    }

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
    static void copyRecords(SeenEvent& e)
    {
        switch (e.id) {
        case MSG_STATUS_TEXT:
        case MSG_LOG_TEXT:
        case MSG_UPGRADE_DONE:
        case MSG_BACKUP_DONE:
        case MSG_RESTORE_BACKUP_DONE: e.text = *argPtr<QString>(e.arg1); break;
        case MSG_DEVICE_ADDED: e.info = *argPtr<DeviceInfo>(e.arg1); break;
        case MSG_DEVICE_LOADED:
            e.info = *argPtr<DeviceInfo>(e.arg1);
            e.items = *argPtr<std::vector<PropItem>>(e.arg2);
            break;
        case MSG_TOPOLOGY_RESULT: e.nodes = *argPtr<std::vector<TopologyNodeInfo>>(e.arg1); break;
        case MSG_NEAR_NET_FOUND: e.network = *argPtr<NearNetRecord>(e.arg1); break;
        case MSG_RW_DATA: e.rw = *argPtr<RwRecord>(e.arg1); break;
        case MSG_ROUTE_DETECTED: e.text = argPtr<RouteRequest>(e.arg1)->resultPath; break;
        default: break;
        }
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
