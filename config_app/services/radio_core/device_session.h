#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "RadioCore.h"
#include "hub/events/module.h"
#include "services/call_lock.h"
#include "services/radio_core/serialised_radio_core.h"

class CUiDispatcher;

// The loaded module's settings: RadioCore's records and the grid's rows, record i
// belonging to row i. Built whole and never changed: a new load makes a new one.
struct CModuleLists {
    std::vector<PropertyItem> raw;
    std::vector<PropItem> items;
    bool notLoaded = false; // never read from the module: nothing to save
};

// The program's one link to RadioCore: the API every call goes through (one lock,
// any thread), the device type and handle of the current module, whether a link is
// open, and the loaded module's lists. Controllers share it; windows only ever get
// copies of what it holds.
class CDeviceSession {
public:
    // ui: the UI thread's dispatcher (a waiting UI thread serves deliveries).
    CDeviceSession(IRadioCoreApi& library, CUiDispatcher* ui);
    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    // Every RadioCore call, serialised.
    IRadioCoreApi& Api() { return m_api; }
    // Stops a running topology search without waiting for the lock it holds.
    void StopTopologySearch() { m_api.StopGetTopology(); }

    int Handle() const { return m_handle.load(); }
    void SetHandle(int handle) { m_handle.store(handle); }
    // RadioCore's device type of the calls that take one (DEV_KIND_* numbers).
    int DeviceType() const { return m_deviceType.load(); }
    void SetDeviceType(int type) { m_deviceType.store(type); }
    bool LinkOpen() const { return m_linkOpen.load(); }
    // Closing the link also forgets which modules were loaded.
    void SetLinkOpen(bool open);

    // Modules whose settings were read at least once on this link: after a failed
    // load RadioCore still holds their last values rather than zeros.
    void MarkLoaded(int handle);
    bool WasLoaded(int handle) const;
    // RadioCore may give a deleted module's handle to another one.
    void ForgetLoaded(int handle);
    void ForgetLoadedExcept(int keep);

    // The loaded module's lists; never null (empty lists before the first load).
    std::shared_ptr<const CModuleLists> Lists() const;
    void SetLists(std::shared_ptr<const CModuleLists> lists);

private:
    CCallLock m_lock;
    CSerialisedRadioCore m_api;
    std::atomic<int> m_handle { -1 };
    std::atomic<int> m_deviceType { QVWL_DEV_LORA };
    std::atomic<bool> m_linkOpen { false };
    mutable std::mutex m_listsMutex; // guards m_lists (the pointer; the lists never change)
    std::shared_ptr<const CModuleLists> m_lists;
    mutable std::mutex m_loadedMutex; // guards m_loaded
    std::set<int> m_loaded;
};
