#pragma once

#include "services/call_lock.h"
#include "services/lan_setup/serialised_lan_setup.h"
#include <atomic>

class CUiDispatcher;

// The program's one link to LanSetup, for the gateway controller: every call runs
// under one lock, whichever thread makes it (the Ethernet page's search worker,
// the UI thread), except the stop command, which ends another thread's running
// operation and so never waits for the lock. Also the gateway now worked with.
class CGatewaySession {
public:
    CGatewaySession(ILanSetupApi& library, CUiDispatcher* ui);
    CGatewaySession(const CGatewaySession&) = delete;
    CGatewaySession& operator=(const CGatewaySession&) = delete;

    // Every LanSetup call, serialised.
    ILanSetupApi& Api() { return m_api; }
    // Ends the running operation of a device (NX_CMD_STOP) without the lock.
    int Stop(NX_HANDLE handle);

    NX_HANDLE CurrentGateway() const { return m_current.load(); }
    void SetCurrentGateway(NX_HANDLE handle) { m_current.store(handle); }

private:
    ILanSetupApi& m_library;
    CCallLock m_lock;
    CSerialisedLanSetup m_api;
    std::atomic<NX_HANDLE> m_current { nullptr };
};
