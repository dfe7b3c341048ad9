/*
 * Keeps two id-keyed tables behind one mutex: one owns the controllers, the other holds window
 * pointers it does not own. Each routing path copies what it needs while holding the lock and
 * calls the handlers after releasing it, so a handler can raise further events or register windows
 * without blocking on the hub's non-recursive mutex. Controllers are called on the raiser's
 * thread, and windows are reached through the UI dispatcher. Close asks the controllers, then the
 * windows, announces the close, stops the workers and only then destroys the controllers.
 */
#include "hub/message_hub.h"

namespace {

// Workers get this long to end while the program closes.
constexpr int kWorkerStopMs = 10000;

} // namespace

CMessageHub::CMessageHub() = default;

CMessageHub::~CMessageHub()
{
    // Controllers may own threads that deliver to windows: stop them first.
    for (auto& [id, controller] : controllersSnapshot())
        controller->OnClose();
    // When Close succeeded both tables are already empty; after a refused close, this is where the
    // controllers are destroyed, once their OnClose has run.
    std::lock_guard lock(m_mutex);
    m_controllers.clear();
    m_windows.clear();
}

CMessageHub& CMessageHub::Instance()
{
    // A function-local static: built on the first call with thread-safe initialisation, and
    // destroyed at program exit.
    static CMessageHub hub;
    return hub;
}

void CMessageHub::AddController(int id, std::unique_ptr<CBaseController> controller)
{
    std::lock_guard lock(m_mutex);
    // A replaced controller is destroyed here while m_mutex is held, so its destructor must not
    // call back into the hub.
    m_controllers[id] = std::move(controller);
}

CBaseController* CMessageHub::Controller(int id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_controllers.find(id);
    // The pointer is no longer guarded once the lock drops; it stays valid until the controller is
    // replaced or removed by Close.
    return it == m_controllers.end() ? nullptr : it->second.get();
}

void CMessageHub::RegisterWindow(int id, IHubWindow* window)
{
    std::lock_guard lock(m_mutex);
    if (window == nullptr)
        m_windows.erase(id);
    else
        m_windows[id] = window;
}

std::map<int, CBaseController*> CMessageHub::controllersSnapshot() const
{
    std::lock_guard lock(m_mutex);
    std::map<int, CBaseController*> result;
    for (auto& [id, controller] : m_controllers)
        result[id] = controller.get();
    return result;
}

std::map<int, IHubWindow*> CMessageHub::windowsSnapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_windows;
}

// Controllers are looked up first, so an id present in both tables reaches only the controller.
bool CMessageHub::sendEvent(int targetId, const HubEvent& event)
{
    CBaseController* controller = nullptr;
    IHubWindow* window = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_controllers.find(targetId); it != m_controllers.end())
            controller = it->second.get();
        else if (auto w = m_windows.find(targetId); w != m_windows.end())
            window = w->second;
    }
    if (controller != nullptr) {
        controller->OnEvent(event);
        return true;
    }
    if (window != nullptr) {
        deliverEvent(window, event);
        return true;
    }
    return false;
}

void CMessageHub::broadcastEvent(const HubEvent& event)
{
    for (auto& [id, controller] : controllersSnapshot())
        controller->OnEvent(event);
    // The window snapshot is taken after the controllers have run, so a window registered by a
    // controller's handler also receives the event.
    deliverToAll(windowsSnapshot(), event);
}

void CMessageHub::deliverEvent(IHubWindow* window, const HubEvent& event)
{
    if (window == nullptr)
        return;
    // Capturing the event by reference relies on the raiser waiting until the window has handled
    // it.
    m_dispatcher.Run([window, &event] { window->OnHubEvent(event); });
}

void CMessageHub::deliverToAll(const std::map<int, IHubWindow*>& windows, const HubEvent& event)
{
    for (auto& [id, window] : windows)
        deliverEvent(window, event);
}

bool CMessageHub::Close()
{
    const auto controllers = controllersSnapshot();
    for (auto& [id, controller] : controllers) {
        // The first refusal ends the protocol and nothing has been closed yet.
        if (!controller->CanClose())
            return false;
    }
    const auto windows = windowsSnapshot();
    for (auto& [id, window] : windows) {
        // Preset to 1, so a window that ignores the query counts as agreeing.
        int mayClose = 1;
        Deliver<MSG_QUERY_CLOSE>(window, mayClose);
        if (mayClose == 0)
            return false;
    }
    NoArg none1, none2;
    const EventRef<MSG_CLOSING> closing { none1, none2 };
    deliverToAll(windows, HubEvent::Make<MSG_CLOSING>(closing));
    // Workers raise events into the controllers: they end before the controllers go.
    m_workers.StopAll(kWorkerStopMs, &m_dispatcher);
    for (auto& [id, controller] : controllers) {
        controller->OnClose();
        // The lock is declared after `gone`, so at the end of each pass the lock is released first
        // and the controller is destroyed outside m_mutex.
        std::unique_ptr<CBaseController> gone;
        std::lock_guard lock(m_mutex);
        gone = std::move(m_controllers[id]);
        m_controllers.erase(id);
    }
    std::lock_guard lock(m_mutex);
    m_controllers.clear();
    m_windows.clear();
    return true;
}
