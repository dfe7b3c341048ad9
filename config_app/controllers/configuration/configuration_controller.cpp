/*
 * Routes the configuration messages from the hub to CModuleLoader and RadioCore. Loading a module
 * and loading the offline set go straight to the loader. A save passes four gates in order before
 * anything is written: the grid's rows still match the session's loaded lists, those lists were
 * really read, login passes, and the password row is acceptable. Only then does WriteRows write
 * the rows, and the loader submits, reports and reloads. Reset and factory restore also need
 * login, but only a successful restore reloads the module.
 */
#include "controllers/configuration/configuration_controller.h"

#include <QStringList>

#include "controllers/common/device_context.h"
#include "controllers/common/module_loader.h"
#include "controllers/configuration/module_writer.h"
#include "foundation/log.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"

CConfigurationController::CConfigurationController(CDeviceContext& device, CModuleLoader& loader)
    : m_device(device)
    , m_loader(loader)
{
    // Each message is bound to its handler here, and OnEvent dispatches through m_events, so a
    // message without an entry in this list is not handled by this controller.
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
    // Only the sizes and the ids at each position are compared, never the values. For example,
    // edited ids {0,3,7} against loaded {0,7,3} fail at index 1, because WriteRows pairs row i
    // with record i.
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
    if (PasswordRowsAcceptable(edited, m_device.DeviceType()))
        return true;
    m_device.Show(m_device.Text("tip_password_input_error") + QStringLiteral("\r\n"), MessageIcon::Error);
    return false;
}

void CConfigurationController::onSaveConfig(const std::vector<PropItem>& edited)
{
    // Holding the shared_ptr keeps these lists alive for the whole save, even if the session
    // replaces its lists in the meantime.
    const std::shared_ptr<const CModuleLists> lists = m_device.Session().Lists();
    if (!matchesLoaded(edited, lists->items)) {
        // The module changed under the grid: its values would land in other settings.
        CLog::Instance().Write(m_device.Text("tip_grid_out_of_date"), LOG_ERROR);
        return;
    }
    if (lists->notLoaded) {
        // RadioCore's zeros would overwrite the module's real settings.
        m_device.Show(m_device.Text("tip_not_loaded_read_again"), MessageIcon::Error);
        return;
    }
    // The short-circuit order means the password check, which can show an error box, runs only
    // after login has passed.
    if (!m_device.LoginCheck() || !passwordAcceptable(edited))
        return;
    const QStringList notWritten = WriteRows(m_device.Api(), m_device.Handle(), *lists, edited);
    // The submit happens even when some rows were refused; their names go into the report.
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
    // The reload runs only after a successful restore, so the grid then shows the restored values.
    m_loader.Reload();
}

void CConfigurationController::onLogin(const QString& password, int& ok)
{
    const QByteArray text = password.toUtf8();
    // ok is the event's out-value, 1 on success and 0 otherwise. text keeps the UTF-8 bytes alive
    // for the whole Login call.
    ok = m_device.Api().Login(m_device.Handle(), text.constData()) ? 1 : 0;
}
