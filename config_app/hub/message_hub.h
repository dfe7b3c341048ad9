#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/ui_dispatcher.h"
#include "hub/base_controller.h"
#include "hub/hub_ids.h"
#include "hub/hub_window.h"

// Routes events between windows and the controllers that do the device work.
// Controllers run on the raiser's thread; windows always on the UI thread (the
// thread that built the hub), the raiser waiting until the window has handled it.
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
    bool Send(int targetId, int eventId, EventArg arg1, EventArg arg2);

    // Every controller in ascending id order, then every window in ascending id order.
    void Broadcast(int eventId, EventArg arg1, EventArg arg2);

    // Direct delivery to a window handle carried in a request (on the UI thread).
    void DeliverToWindow(IHubWindow* window, int eventId, EventArg arg1, EventArg arg2);

    // The close protocol; false when a controller or a window refused.
    bool Close();

    int GetDeviceKind() const { return m_deviceKind.load(); }
    void SetDeviceKind(int kind) { m_deviceKind.store(kind); }
    int GetWorkType() const { return m_workType.load(); }
    void SetWorkType(int type) { m_workType.store(type); }

    CUiDispatcher& Dispatcher() { return m_dispatcher; }

private:
    std::map<int, CBaseController*> controllersSnapshot() const;
    std::map<int, IHubWindow*> windowsSnapshot() const;
    void deliverToAll(const std::map<int, IHubWindow*>& windows, int eventId, EventArg arg1, EventArg arg2);

    CUiDispatcher m_dispatcher;
    mutable std::mutex m_mutex; // guards both tables (filled at start-up, emptied by Close)
    std::map<int, std::unique_ptr<CBaseController>> m_controllers;
    std::map<int, IHubWindow*> m_windows;
    std::atomic<int> m_deviceKind { DEV_KIND_NONE };
    std::atomic<int> m_workType { WORK_TYPE_NONE };
};
