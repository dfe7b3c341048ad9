#pragma once

#include "foundation/observer.h"
#include "hub/hub_ids.h"

// A member of the hub's controller table. Controllers run on the raiser's thread.
class CBaseController : public CObserver {
public:
    ~CBaseController() override = default;
    void OnUpdate(const QString& data) override = 0;

    // True when the controller handled the id.
    virtual bool OnEvent(int /*id*/, EventArg /*arg1*/, EventArg /*arg2*/) { return false; }
    // False refuses closing the program.
    virtual bool CanClose() { return true; }
    // Last call before the hub deletes the controller: stop threads here.
    virtual void OnClose() { }
};
