/*
 * Handles the option dialogs' messages: three on/off flags (password protection and the address
 * heads of sent and received data) and the secret key. The three flag messages share
 * `flagOperation`, which does the login check, calls the matching get or set through `flagCall`
 * and shows a text picked from `kFlagTexts`. Writes need a passed login check. The key handler
 * also explains one specific device error.
 */
#include "controllers/options/options_controller.h"

#include <cstring>

#include "controllers/common/device_context.h"
#include "services/radio_core/radio_core_api.h"

namespace {

// Read and write texts of the three flag settings, by Flag.
struct FlagTexts {
    const char* readOk;
    const char* readFail;
    const char* writeOk;
    const char* writeFail;
};
// Indexed by the `Flag` value, so its rows must stay in the enum's order: password, send head,
// receive head.
constexpr FlagTexts kFlagTexts[] = {
    { "tip_password_enable_get_ok", "tip_password_enable_get_fail", "tip_password_enable_set_ok",
        "tip_password_enable_set_fail" },
    { "tip_send_head_get_ok", "tip_send_head_get_fail", "tip_send_head_set_ok", "tip_send_head_set_fail" },
    { "tip_recv_head_get_ok", "tip_recv_head_get_fail", "tip_recv_head_set_ok", "tip_recv_head_set_fail" },
};

} // namespace

COptionsController::COptionsController(CDeviceContext& device)
    : m_device(device)
{
    m_events.On<MSG_PASSWORD_ENABLE>(&COptionsController::onPasswordEnable);
    m_events.On<MSG_SEND_WITH_DEST>(&COptionsController::onSendWithDest);
    m_events.On<MSG_RECV_WITH_SRC>(&COptionsController::onRecvWithSrc);
    m_events.On<MSG_SECRET_KEY>(&COptionsController::onSecretKey);
}

// For a write `*value` is the new setting; for a read the API writes the current one into it. It
// returns 0 for a flag not in the switch.
int COptionsController::flagCall(Flag flag, bool write, int* value)
{
    IRadioCoreApi& api = m_device.Api();
    const int handle = m_device.Handle();
    switch (flag) {
    case kPassword: return write ? api.SetPasswordEnable(handle, *value) : api.GetPasswordEnable(handle, value);
    case kSendHead: return write ? api.SetSendWithDestAddr(handle, *value) : api.GetSendWithDestAddr(handle, value);
    case kRecvHead: return write ? api.SetRecvWithSrcAddr(handle, *value) : api.GetRecvWithSrcAddr(handle, value);
    }
    return 0;
}

void COptionsController::flagOperation(FlagRequest& request, int& ok, Flag flag)
{
    const FlagTexts& texts = kFlagTexts[flag];
    if (request.write && !m_device.LoginCheck()) {
        // The password setting leaves its result as it was.
        if (flag != kPassword)
            ok = 0;
        return;
    }
    // Working on a copy means `request.value` changes only after a successful read.
    int value = request.value;
    ok = flagCall(flag, request.write, &value) ? 1 : 0;
    if (ok && !request.write)
        request.value = value;
    // The flag messages show their result with no owner window, unlike the key message.
    if (ok)
        m_device.Show(m_device.Text(request.write ? texts.writeOk : texts.readOk), MessageIcon::Information);
    else
        m_device.Show(m_device.FailureA(request.write ? texts.writeFail : texts.readFail), MessageIcon::Error);
}

void COptionsController::onSecretKey(SecretKeyRequest& request, int& ok)
{
    IRadioCoreApi& api = m_device.Api();
    SecretKeyParam key {};
    key.keyType = request.keyIndex;
    // The key bytes go into the parameter for reads as well; `request.key` must hold at least
    // `sizeof key.key` bytes.
    std::memcpy(key.key, request.key.data(), sizeof key.key);
    if (request.write) {
        if (!m_device.LoginCheck()) {
            ok = 0;
            return;
        }
        ok = api.SetDeviceSecretKey(m_device.Handle(), &key) ? 1 : 0;
    } else {
        ok = api.GetDeviceSecretKey(m_device.Handle(), &key) ? 1 : 0;
        if (ok)
            std::memcpy(request.key.data(), key.key, sizeof key.key);
    }
    if (ok) {
        m_device.Show(m_device.Text(request.write ? "tip_setting_ok" : "tip_getting_ok"), MessageIcon::Information,
            request.owner);
        return;
    }
    // A response failure gets a hint to leave the network and set the key again, instead of the
    // generic error text.
    const QString reason = api.GetLastError() == QVWL_ERR_RESPONSE_FAILED ? m_device.Text("tip_leave_net_then_set_key")
                                                                          : m_device.ErrorText();
    m_device.Show(
        m_device.Text(request.write ? "tip_setting_fail" : "tip_getting_fail") + QStringLiteral("\r\n") + reason,
        MessageIcon::Error, request.owner);
}
