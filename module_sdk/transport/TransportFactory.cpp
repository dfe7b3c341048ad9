/*
 * Maps a link kind to a new, unopened link object, or null for any other kind value.
 */
#include "transport/CConnectCom.h"
#include "transport/CSocketLink.h"

namespace radiocore {

std::unique_ptr<ICommunicate> createTransport(int type)
{
    switch (type) {
    case QVWL_LINK_SERIAL: return std::make_unique<CConnectCom>();
    case QVWL_LINK_UDP: return std::make_unique<CConnectUdp>();
    case QVWL_LINK_TCP: return std::make_unique<CConnectTcpClient>();
    default: return nullptr;
    }
}

} // namespace radiocore
