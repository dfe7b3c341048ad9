#pragma once

#include "foundation/window.h"
#include "hub/hub_ids.h"

// A window as the hub sees it. The Qt windows implement this; the hub delivers
// every window event on the UI thread and the raiser waits until it returns.
class IHubWindow : public IWindow {
public:
    virtual void OnHubEvent(int eventId, EventArg arg1, EventArg arg2) = 0;
};
