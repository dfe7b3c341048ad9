#pragma once

#include "transport/Communication.h"
#include "transport/SerialComm.h"

#include <memory>
#include <string>

namespace lansetup {

// Where every device link of the library comes from. Tests put a factory of their
// own in place to play a device without sockets or to inject faults.
class LinkFactory {
public:
    virtual ~LinkFactory() = default;

    virtual std::unique_ptr<Communication> udp(const std::string& peer, uint16_t port, const std::string& bind);
    // Not yet connected.
    virtual std::unique_ptr<Communication> tcp(const std::string& peer, uint16_t port, const std::string& bind);
    // Not yet connected.
    virtual std::unique_ptr<Communication> serial(const SerialLineSettings& settings);
};

// The factory in use.
LinkFactory& linkFactory();
// Replaces the factory (the caller keeps ownership); null puts the real one back.
void setLinkFactory(LinkFactory* factory);

} // namespace lansetup
