#pragma once

#include "foundation/window.h"
#include "hub/hub_event.h"

// A window as the hub sees it. The Qt windows implement this; the hub delivers
// every window event on the UI thread and the raiser waits until it returns. A
// window reads an event through its id: `if (auto* e = event.As<MSG_X>()) ...`.
class IHubWindow : public IWindow {
public:
    virtual void OnHubEvent(const HubEvent& event) = 0;
};

// Hands an event straight to a window on the calling thread (forwarding, tests).
template <int Id> void DeliverEvent(IHubWindow& window, EventArg1<Id>& arg1, EventArg2<Id>& arg2)
{
    const EventRef<Id> refs { arg1, arg2 };
    window.OnHubEvent(HubEvent::Make<Id>(refs));
}
template <int Id>
requires(!kCarriesArg2<Id>) void DeliverEvent(IHubWindow& window, EventArg1<Id>& arg1)
{
    NoArg none;
    DeliverEvent<Id>(window, arg1, none);
}
template <int Id>
requires(!kCarriesArg1<Id> && !kCarriesArg2<Id>) void DeliverEvent(IHubWindow& window)
{
    NoArg none1, none2;
    DeliverEvent<Id>(window, none1, none2);
}
