#include "controllers/configuration/configuration_controller.h"

#include <QStringList>

#include "controllers/common/device_context.h"
#include "controllers/common/module_loader.h"
#include "foundation/log.h"
#include "foundation/property_ids.h"
#include "foundation/text_numbers.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"

namespace {

// The password row as typed: trimmed; "*" only means unchanged.
struct PasswordEntry {
    QString value;
    bool onlyStars;
    bool mixedStars;
};

PasswordEntry passwordEntry(const QString& typed)
{
    PasswordEntry entry { typed.trimmed(), false, false };
    entry.onlyStars = !entry.value.isEmpty() && entry.value.count(QLatin1Char('*')) == entry.value.size();
    entry.mixedStars = entry.value.contains(QLatin1Char('*')) && !entry.onlyStars;
    return entry;
}

// The text RadioCore takes for a row's value: an option's raw text for its caption.
QString rawValue(const PropItem& loaded, const QString& value)
{
    for (const PropOption& option : loaded.options)
        if (option.caption == value)
            return option.raw;
    return value;
}

} // namespace

CConfigurationController::CConfigurationController(CDeviceContext& device, CModuleLoader& loader)
    : m_device(device)
    , m_loader(loader)
{
    m_events.On<MSG_LOAD_DEVICE>(&CConfigurationController::onLoadDevice);
    m_events.On<MSG_LOAD_SIMULATED>(&CConfigurationController::onLoadSimulated);
    m_events.On<MSG_SAVE_CONFIG>(&CConfigurationController::onSaveConfig);
    m_events.On<MSG_RESET_DEVICE>(&CConfigurationController::onResetDevice);
    m_events.On<MSG_RESTORE_DEFAULT>(&CConfigurationController::onRestoreDefault);
    m_events.On<MSG_LOGIN>(&CConfigurationController::onLogin);
}

void CConfigurationController::onLoadDevice(const DeviceInfo& info)
{
    m_loader.LoadDevice(info);
}

void CConfigurationController::onLoadSimulated()
{
    m_loader.LoadSimulated();
}

bool CConfigurationController::matchesLoaded(
    const std::vector<PropItem>& edited, const std::vector<PropItem>& loaded) const
{
    if (edited.size() != loaded.size())
        return false;
    for (size_t i = 0; i < edited.size(); ++i)
        if (edited[i].id != loaded[i].id)
            return false;
    return true;
}

bool CConfigurationController::passwordAcceptable(const std::vector<PropItem>& edited)
{
    // A bad password refuses the whole save before anything reaches RadioCore's table.
    for (const PropItem& item : edited) {
        if (item.id != PROP_PASSWORD || item.readOnly)
            continue;
        const PasswordEntry entry = passwordEntry(item.value);
        if ((m_device.DeviceType() != QVWL_DEV_TRM57X && entry.value.isEmpty()) || entry.mixedStars) {
            m_device.Show(m_device.Text("tip_password_input_error") + QStringLiteral("\r\n"), MessageIcon::Error);
            return false;
        }
    }
    return true;
}

void CConfigurationController::onSaveConfig(const std::vector<PropItem>& edited)
{
    const std::shared_ptr<const CModuleLists> lists = m_device.Session().Lists();
    if (!matchesLoaded(edited, lists->items)) {
        // The module changed under the grid: its values would land in other settings.
        CLog::Instance().Write(m_device.Text("tip_grid_out_of_date"), LOG_ERROR);
        return;
    }
    if (!m_device.LoginCheck() || !passwordAcceptable(edited))
        return;
    IRadioCoreApi& api = m_device.Api();
    const int handle = m_device.Handle();
    QStringList notWritten;
    for (size_t i = 0; i < edited.size() && i < lists->raw.size(); ++i) {
        const PropItem& item = lists->items[i];
        if (item.readOnly)
            continue;
        QString value = rawValue(item, edited[i].value);
        if (item.id == PROP_PASSWORD) {
            const PasswordEntry entry = passwordEntry(edited[i].value);
            int enabled = 0;
            if (entry.value.isEmpty() && !(api.GetPasswordEnable(handle, &enabled) && enabled != 0))
                continue;
            if (entry.onlyStars)
                continue; // unchanged
            value = entry.value;
        }
        PropertyItem record = lists->raw[i];
        CopyTextField(record.value, sizeof record.value, value);
        if (!api.SetProperty(handle, &record)) {
            CLog::Instance().Write(QStringLiteral("property %1 not written").arg(item.id), LOG_DEBUG);
            notWritten << item.name;
        }
    }
    m_loader.SubmitAndReport(notWritten, MessageIcon::Information);
}

void CConfigurationController::onResetDevice()
{
    if (!m_device.LoginCheck())
        return;
    if (m_device.Api().ResetDev(m_device.Handle()))
        m_device.Show(m_device.Text("tip_dev_reset_success"), MessageIcon::Warning);
    else
        m_device.Show(m_device.FailureA("tip_dev_reset_fail"), MessageIcon::Error);
}

void CConfigurationController::onRestoreDefault()
{
    if (!m_device.LoginCheck())
        return;
    if (!m_device.Api().ResetToDefault(m_device.Handle())) {
        m_device.Show(m_device.FailureA("tip_dev_restore_fail"), MessageIcon::Error);
        return;
    }
    m_device.Show(m_device.Text("tip_dev_restore_success"), MessageIcon::Warning);
    m_loader.Reload();
}

void CConfigurationController::onLogin(const QString& password, int& ok)
{
    const QByteArray text = password.toUtf8();
    ok = m_device.Api().Login(m_device.Handle(), text.constData()) ? 1 : 0;
}
