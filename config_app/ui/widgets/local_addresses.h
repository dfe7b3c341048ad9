#pragma once

#include <QStringList>

// The computer's IPv4 addresses in dotted form, as the network interfaces list them.
QStringList LocalIpv4Addresses();
