/*
 * Keeps only the IPv4 entries of every address Qt lists, loopback included, in the listed order.
 */
#include "ui/widgets/local_addresses.h"

#include <QNetworkInterface>

QStringList LocalIpv4Addresses()
{
    QStringList out;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            out << address.toString();
    return out;
}
