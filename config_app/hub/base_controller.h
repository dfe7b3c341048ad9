#pragma once

#include "foundation/observer.h"
#include "hub/hub_event.h"

// A member of the hub's controller table. Controllers run on the raiser's thread.
class CBaseController : public CObserver {
public:
    ~CBaseController() override = default;
    void OnUpdate(const QString&) override { }

    // True when the controller handled the event (see CEventTable).
    virtual bool OnEvent(const HubEvent& /*event*/) { return false; }
    // False refuses closing the program.
    virtual bool CanClose() { return true; }
    // Last call before the hub deletes the controller: stop threads here.
    virtual void OnClose() { }
};
