/*
 * Bundles references to the hub, the device session, the texts and the messenger. Device calls
 * (API, handle, type) go through the session, so controllers share one set of them. It owns none
 * of these and must not outlive them. The failure texts join a translated tip with the translated
 * text of the library's last error.
 */
#include "controllers/common/device_context.h"

#include "foundation/config_document.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"
#include "services/radio_core/radio_core_rules.h"

CDeviceContext::CDeviceContext(
    CMessageHub& hub, CDeviceSession& session, const CConfigDocument& texts, CMessenger& messenger)
    : m_hub(hub)
    , m_session(session)
    , m_texts(texts)
    , m_messenger(messenger)
{
}

IRadioCoreApi& CDeviceContext::Api()
{
    return m_session.Api();
}

int CDeviceContext::Handle() const
{
    return m_session.Handle();
}

int CDeviceContext::DeviceType() const
{
    return m_session.DeviceType();
}

QString CDeviceContext::Text(const char* key) const
{
    return m_texts.GetText(key);
}

QString CDeviceContext::ErrorText()
{
    return Text(ErrorKey(Api().GetLastError()));
}

QString CDeviceContext::FailureA(const char* tip)
{
    return Text(tip) + QStringLiteral("\r\n") + ErrorText();
}

QString CDeviceContext::FailureB(const char* tip)
{
    return Text(tip) + QLatin1Char(' ') + ErrorText();
}

int CDeviceContext::Show(const QString& message, MessageIcon icon, IHubWindow* owner)
{
    return m_messenger.ShowMessage(message, {}, icon, owner);
}

// A password query that fails counts as needing no login. So does a login-state query that fails,
// the same as a module already logged in.
bool CDeviceContext::LoginCheck()
{
    const int handle = Handle();
    int enabled = 0;
    int logged = 0;
    if (!Api().GetPasswordEnable(handle, &enabled) || enabled == 0)
        return true;
    if (!Api().GetLogined(handle, &logged) || logged != 0)
        return true;
    int loggedIn = 0;
    m_hub.Send<MSG_LOGIN_REQUIRED>(WND_CONFIG, loggedIn);
    // The login succeeds only when loggedIn holds 1 after the message has been sent.
    return loggedIn == 1;
}

int CDeviceContext::DeviceTypeOfKind() const
{
    return DeviceKindFrom(m_hub.GetDeviceKind());
}
