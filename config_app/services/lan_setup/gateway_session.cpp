/*
 * Stop calls the raw library rather than m_api, so it never waits for m_lock.
 */
#include "services/lan_setup/gateway_session.h"

CGatewaySession::CGatewaySession(ILanSetupApi& library, CUiDispatcher* ui)
    : m_library(library)
    , m_lock(ui)
    , m_api(library, m_lock)
{
}

int CGatewaySession::Stop(NX_HANDLE handle)
{
    return m_library.ExecCmd(NX_CMD_STOP, handle, nullptr, nullptr, 0, 0, 0);
}
