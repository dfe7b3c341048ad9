/*
 * StartSearch stores the address and timeout and starts a worker built on the hub's Workers(),
 * unless one is running. Run raises the by-address or broadcast event, skipping it if a stop was
 * already asked, and always calls the ended callback.
 */
#include "ui/pages/topology/topology_search.h"

#include "hub/events/topology.h"
#include "hub/message_hub.h"

CTopologySearch::CTopologySearch(CMessageHub& hub, std::function<void()> ended)
    : CWorker(hub.Workers())
    , m_hub(hub)
    , m_ended(std::move(ended))
{
}

bool CTopologySearch::StartSearch(std::optional<uint16_t> address, int timeoutMs)
{
    if (IsRunning())
        return false;
    m_address = address;
    m_timeoutMs = timeoutMs;
    return Begin();
}

int CTopologySearch::Run()
{
    if (!StopRequested()) {
        const int timeout = m_timeoutMs;
        if (m_address) {
            const int address = *m_address;
            m_hub.Broadcast<MSG_TOPOLOGY_BY_ADDR>(address, timeout);
        } else {
            m_hub.Broadcast<MSG_TOPOLOGY_BROADCAST>(timeout);
        }
    }
    m_ended();
    return 0;
}
