#pragma once

#include <type_traits>

// Typed hub events. An event is an id and two arguments; which types the arguments
// have is fixed per id at compile time by a specialisation of EventTraits, written
// next to the event's records in hub/events/<feature>.h:
//
//     constexpr int MSG_OPEN_COM = 1225;
//     template <> struct EventTraits<MSG_OPEN_COM> : EventArgs<const SerialRequest> { };
//
// A const argument is read by the handlers; a non-const one is filled by them (an
// out value or a result list). Sending an event with other argument types, or
// reading it as another event, does not compile: the hub's Send, Broadcast and
// Deliver, HubEvent::As and CEventTable are the only ways in and out, and each
// takes the types from the table.

// An argument the event does not carry.
struct NoArg { };

template <class A1 = NoArg, class A2 = NoArg> struct EventArgs {
    using Arg1 = A1;
    using Arg2 = A2;
};

// No definition: an id without its entry in the table cannot be sent or handled.
template <int Id> struct EventTraits;

template <int Id> using EventArg1 = typename EventTraits<Id>::Arg1;
template <int Id> using EventArg2 = typename EventTraits<Id>::Arg2;

template <int Id> constexpr bool kCarriesArg1 = !std::is_same_v<std::remove_cv_t<EventArg1<Id>>, NoArg>;
template <int Id> constexpr bool kCarriesArg2 = !std::is_same_v<std::remove_cv_t<EventArg2<Id>>, NoArg>;

// The arguments of one event as its handlers see them.
template <int Id> struct EventRef {
    EventArg1<Id>& arg1;
    EventArg2<Id>& arg2;
};

// One event on its way through the hub: the id and the arguments, which only the
// typed calls put in and only As<Id>() takes out, so they always match the id.
// It lives on the raiser's stack for the duration of the synchronous call.
class HubEvent {
public:
    int Id() const { return m_id; }

    // The arguments when this is event Id, else null.
    template <int Id> const EventRef<Id>* As() const
    {
        return m_id == Id ? static_cast<const EventRef<Id>*>(m_refs) : nullptr;
    }

    // Makes the event from its typed arguments; valid while `refs` lives.
    template <int Id> static HubEvent Make(const EventRef<Id>& refs) { return HubEvent(Id, &refs); }

private:
    HubEvent(int id, const void* refs)
        : m_id(id)
        , m_refs(refs)
    {
    }

    int m_id;
    const void* m_refs;
};

// The two events of the close protocol, which every window may receive.
constexpr int MSG_QUERY_CLOSE = 2025;
constexpr int MSG_CLOSING = 2026;
template <> struct EventTraits<MSG_QUERY_CLOSE> : EventArgs<int /* out: may close, preset 1 */> {
};
template <> struct EventTraits<MSG_CLOSING> : EventArgs<> {
};
