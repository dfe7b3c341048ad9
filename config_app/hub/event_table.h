#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "hub/hub_event.h"

// The events an object handles, each with the member function that handles it.
// The handler takes the event's arguments as the event table fixes them:
// (arg1, arg2), (arg1) when the event carries no second one, or () for none;
// a handler with other parameter types does not compile.
//
//     m_events.On<MSG_OPEN_COM>(&CConnectionController::onOpenCom);
//     ...
//     bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }
template <class Owner> class CEventTable {
public:
    template <int Id, class Method> void On(Method method)
    {
        m_entries.push_back(
            { Id, [method](Owner& owner, const HubEvent& event) { call<Id>(owner, method, *event.As<Id>()); } });
    }

    // Runs the handler of the event; false when the table has none.
    bool Dispatch(Owner& owner, const HubEvent& event) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.id == event.Id()) {
                entry.handler(owner, event);
                return true;
            }
        }
        return false;
    }

    bool Handles(int id) const
    {
        for (const Entry& entry : m_entries)
            if (entry.id == id)
                return true;
        return false;
    }

private:
    struct Entry {
        int id;
        std::function<void(Owner&, const HubEvent&)> handler;
    };

    template <int Id, class Method> static void call(Owner& owner, Method method, const EventRef<Id>& event)
    {
        if constexpr (std::is_invocable_v<Method, Owner&, EventArg1<Id>&, EventArg2<Id>&>) {
            (owner.*method)(event.arg1, event.arg2);
        } else if constexpr (std::is_invocable_v<Method, Owner&, EventArg1<Id>&>) {
            static_assert(!kCarriesArg2<Id>, "the handler leaves out the event's second argument");
            (owner.*method)(event.arg1);
        } else {
            static_assert(!kCarriesArg1<Id> && !kCarriesArg2<Id>, "the handler does not take the event's arguments");
            (owner.*method)();
        }
    }

    std::vector<Entry> m_entries;
};
