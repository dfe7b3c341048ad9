/*
 * Handles firmware upgrade, backup and restore for the current device. All three go through one
 * template that calls the matching API member through a pointer, passing the file path and
 * progress callback. It then delivers a result text and a 1 or 0 to the requesting dialog under
 * the done message given as a template argument. Upgrade and restore need a passed login check;
 * backup does not.
 */
#include "controllers/transfer/transfer_controller.h"

#include "controllers/common/device_context.h"
#include "hub/message_hub.h"
#include "services/radio_core/radio_core_api.h"

CTransferController::CTransferController(CDeviceContext& device)
    : m_device(device)
{
    m_events.On<MSG_UPGRADE>(&CTransferController::onUpgrade);
    m_events.On<MSG_BACKUP>(&CTransferController::onBackup);
    m_events.On<MSG_RESTORE_BACKUP>(&CTransferController::onRestoreBackup);
}

template <int DoneId>
void CTransferController::transfer(
    const FileRequest& request, TransferCall call, const char* okKey, const char* failKey)
{
    // The UTF-8 copy is held in a local so its data stays valid while the API uses the path.
    const QByteArray path = request.path.toUtf8();
    const int ok = (m_device.Api().*call)(m_device.Handle(), path.constData(), request.progress) ? 1 : 0;
    // Success shows the plain text; failure uses the failure form of the key.
    const QString result = ok ? m_device.Text(okKey) : m_device.FailureB(failKey);
    m_device.Hub().Deliver<DoneId>(request.owner, result, ok);
}

void CTransferController::onUpgrade(const FileRequest& request)
{
    // A failed login returns without any done message.
    if (!m_device.LoginCheck())
        return;
    transfer<MSG_UPGRADE_DONE>(request, &IRadioCoreApi::UpgradeDev, "tip_ugrade_ok", "tip_ugrade_fail");
}

void CTransferController::onBackup(const FileRequest& request)
{
    transfer<MSG_BACKUP_DONE>(request, &IRadioCoreApi::BackupDev, "tip_backup_ok", "tip_backup_fail");
}

void CTransferController::onRestoreBackup(const FileRequest& request)
{
    if (!m_device.LoginCheck()) {
        // Unlike upgrade, a failed login still sends the done message, with empty text and 0.
        m_device.Hub().Deliver<MSG_RESTORE_BACKUP_DONE>(request.owner, QString(), 0);
        return;
    }
    transfer<MSG_RESTORE_BACKUP_DONE>(
        request, &IRadioCoreApi::RestoreDev, "tip_restore_backup_ok", "tip_restore_backup_fail");
}
