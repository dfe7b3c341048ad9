#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/transfer.h"
#include "services/radio_core/radio_core_api.h"

class CDeviceContext;

// Firmware upgrade, backup and restore of the current module; each result goes to
// the dialog that asked.
class CTransferController : public CBaseController {
public:
    explicit CTransferController(CDeviceContext& device);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onUpgrade(const FileRequest& request);
    void onBackup(const FileRequest& request);
    void onRestoreBackup(const FileRequest& request);

    using TransferCall = int (IRadioCoreApi::*)(int, const char*, ProgressCallback);
    template <int DoneId>
    void transfer(const FileRequest& request, TransferCall call, const char* okKey, const char* failKey);

    CDeviceContext& m_device;
    CEventTable<CTransferController> m_events;
};
