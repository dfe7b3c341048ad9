#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/device_types.h"
#include "foundation/ui_dispatcher.h"
#include "hub/base_controller.h"
#include "hub/hub_event.h"
#include "hub/hub_ids.h"
#include "hub/hub_window.h"
#include "hub/worker.h"

// Routes events between windows and the controllers that do the device work.
// Controllers run on the raiser's thread; windows always on the UI thread (the
// thread that built the hub), the raiser waiting until the window has handled it.
// Events are typed: Send<MSG_X>(target, arg1, arg2) takes exactly the argument
// types the event table (hub/events/) gives MSG_X; arguments it does not carry are
// left out.
class CMessageHub {
public:
    CMessageHub();
    ~CMessageHub();
    CMessageHub(const CMessageHub&) = delete;
    CMessageHub& operator=(const CMessageHub&) = delete;

    // The program's hub, built on first use (on the UI thread).
    static CMessageHub& Instance();

    // The hub takes ownership. A second controller under an id replaces the first.
    void AddController(int id, std::unique_ptr<CBaseController> controller);
    CBaseController* Controller(int id) const;

    // Registering an id again replaces the window; a null window removes the id.
    void RegisterWindow(int id, IHubWindow* window);

    // To the controller with that id, else to the window with that id. True when
    // either existed; the handler's own result is not passed on.
    template <int Id> bool Send(int targetId, EventArg1<Id>& arg1, EventArg2<Id>& arg2)
    {
        const EventRef<Id> refs { arg1, arg2 };
        return sendEvent(targetId, HubEvent::Make<Id>(refs));
    }
    template <int Id>
    requires(!kCarriesArg2<Id>) bool Send(int targetId, EventArg1<Id>& arg1)
    {
        NoArg none;
        return Send<Id>(targetId, arg1, none);
    }
    template <int Id>
    requires(!kCarriesArg1<Id> && !kCarriesArg2<Id>) bool Send(int targetId)
    {
        NoArg none1, none2;
        return Send<Id>(targetId, none1, none2);
    }

    // Every controller in ascending id order, then every window in ascending id order.
    template <int Id> void Broadcast(EventArg1<Id>& arg1, EventArg2<Id>& arg2)
    {
        const EventRef<Id> refs { arg1, arg2 };
        broadcastEvent(HubEvent::Make<Id>(refs));
    }
    template <int Id>
    requires(!kCarriesArg2<Id>) void Broadcast(EventArg1<Id>& arg1)
    {
        NoArg none;
        Broadcast<Id>(arg1, none);
    }
    template <int Id>
    requires(!kCarriesArg1<Id> && !kCarriesArg2<Id>) void Broadcast()
    {
        NoArg none1, none2;
        Broadcast<Id>(none1, none2);
    }

    // Direct delivery to a window handle carried in a request (on the UI thread);
    // a null window is ignored.
    template <int Id> void Deliver(IHubWindow* window, EventArg1<Id>& arg1, EventArg2<Id>& arg2)
    {
        const EventRef<Id> refs { arg1, arg2 };
        deliverEvent(window, HubEvent::Make<Id>(refs));
    }
    template <int Id>
    requires(!kCarriesArg2<Id>) void Deliver(IHubWindow* window, EventArg1<Id>& arg1)
    {
        NoArg none;
        Deliver<Id>(window, arg1, none);
    }

    // The close protocol; false when a controller or a window refused.
    bool Close();

    DeviceKind GetDeviceKind() const { return m_deviceKind.load(); }
    void SetDeviceKind(DeviceKind kind) { m_deviceKind.store(kind); }
    WorkType GetWorkType() const { return m_workType.load(); }
    void SetWorkType(WorkType type) { m_workType.store(type); }

    CUiDispatcher& Dispatcher() { return m_dispatcher; }
    // Every worker of the program; the close protocol stops and joins them.
    CWorkerSet& Workers() { return m_workers; }

private:
    std::map<int, CBaseController*> controllersSnapshot() const;
    std::map<int, IHubWindow*> windowsSnapshot() const;
    bool sendEvent(int targetId, const HubEvent& event);
    void broadcastEvent(const HubEvent& event);
    void deliverEvent(IHubWindow* window, const HubEvent& event);
    void deliverToAll(const std::map<int, IHubWindow*>& windows, const HubEvent& event);

    CUiDispatcher m_dispatcher;
    CWorkerSet m_workers;
    mutable std::mutex m_mutex; // guards both tables (filled at start-up, emptied by Close)
    std::map<int, std::unique_ptr<CBaseController>> m_controllers;
    std::map<int, IHubWindow*> m_windows;
    std::atomic<DeviceKind> m_deviceKind { DEV_KIND_NONE };
    std::atomic<WorkType> m_workType { WORK_TYPE_NONE };
};
