/*
 * Declares the options controller, whose three flag handlers forward to one shared routine with
 * their `Flag`.
 */
#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/options.h"

class CDeviceContext;

// Module options of the tool dialogs: password protection, the address heads of
// sent and received data, and the keys.
class COptionsController : public CBaseController {
public:
    explicit COptionsController(CDeviceContext& device);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    // These values index `kFlagTexts` directly, so they must stay 0, 1 and 2.
    enum Flag { kPassword = 0, kSendHead = 1, kRecvHead = 2 };

    void onPasswordEnable(FlagRequest& request, int& ok) { flagOperation(request, ok, kPassword); }
    void onSendWithDest(FlagRequest& request, int& ok) { flagOperation(request, ok, kSendHead); }
    void onRecvWithSrc(FlagRequest& request, int& ok) { flagOperation(request, ok, kRecvHead); }
    void onSecretKey(SecretKeyRequest& request, int& ok);

    void flagOperation(FlagRequest& request, int& ok, Flag flag);
    // Returns the API's result; nonzero means success.
    int flagCall(Flag flag, bool write, int* value);

    CDeviceContext& m_device;
    CEventTable<COptionsController> m_events;
};
