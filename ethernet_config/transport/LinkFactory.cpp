/*
 * Hands out UDP, TCP and serial links through a replaceable factory: linkFactory() returns the one
 * installed with setLinkFactory, or a default instance when none is set.
 */
#include "transport/LinkFactory.h"

#include "transport/TcpClient.h"
#include "transport/UdpClient.h"

#include <atomic>

namespace lansetup {

namespace {

LinkFactory& realFactory()
{
    // Built on first use, so no other static needs to be initialized before it.
    static LinkFactory factory;
    return factory;
}

// Atomic so that installing and reading the pointer from different threads does not race; the
// factory it points to is not owned here.
std::atomic<LinkFactory*> g_factory { nullptr };

} // namespace

std::unique_ptr<Communication> LinkFactory::udp(const std::string& peer, uint16_t port, const std::string& bind)
{
    return std::make_unique<UdpClient>(peer, port, bind);
}

std::unique_ptr<Communication> LinkFactory::tcp(const std::string& peer, uint16_t port, const std::string& bind)
{
    return std::make_unique<TcpClient>(peer, port, bind);
}

std::unique_ptr<Communication> LinkFactory::serial(const SerialLineSettings& settings)
{
    return std::make_unique<SerialComm>(settings);
}

LinkFactory& linkFactory()
{
    LinkFactory* factory = g_factory.load();
    return factory ? *factory : realFactory();
}

void setLinkFactory(LinkFactory* factory)
{
    g_factory.store(factory);
}

} // namespace lansetup
