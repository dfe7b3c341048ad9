#pragma once

#include <QString>

#include "foundation/messenger.h"

class CConfigDocument;
class CDeviceSession;
class CMessageHub;
class IHubWindow;
class IRadioCoreApi;

// What every feature controller of the device side works with: the hub, the
// session (every RadioCore call goes through its lock), the texts and the boxes,
// and the steps they share: the login check and the failure texts.
class CDeviceContext {
public:
    CDeviceContext(CMessageHub& hub, CDeviceSession& session, const CConfigDocument& texts, CMessenger& messenger);

    CMessageHub& Hub() { return m_hub; }
    CDeviceSession& Session() { return m_session; }
    // RadioCore, serialised.
    IRadioCoreApi& Api();
    int Handle() const;
    int DeviceType() const;

    const CConfigDocument& Texts() const { return m_texts; }
    QString Text(const char* key) const;
    // The translated key of the library's last error (of this thread's last call).
    QString ErrorText();
    QString FailureA(const char* tip); // tip + "\r\n" + error
    QString FailureB(const char* tip); // tip + " " + error
    int Show(const QString& message, MessageIcon icon, IHubWindow* owner = nullptr);

    // True when the module needs no login, or the login dialog succeeded.
    bool LoginCheck();
    // RadioCore's device type for the hub's device kind (0 for none).
    int DeviceTypeOfKind() const;

private:
    CMessageHub& m_hub;
    CDeviceSession& m_session;
    const CConfigDocument& m_texts;
    CMessenger& m_messenger;
};
