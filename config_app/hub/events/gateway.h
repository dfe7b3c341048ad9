#pragma once

#include <QString>
#include <QVariantMap>

#include <utility>
#include <vector>

#include "hub/events/connection.h"

class IHubWindow;

// The Ethernet gateways: search, the temporary working mode that reaches the module
// behind one, and their configuration.

// One device found on the network.
struct NetDeviceInfo {
    void* handle = nullptr; // LanSetup's handle, valid while the device is listed
    int deviceType = 0;
    QString model;
    QString ip;
    QString mac;
    QString firmware;
    QString serialNumber;
    QString status;
};

// One configurable property of a device description ("NetDevice.xml").
struct NetPropDesc {
    enum Type { String = 0, Number = 1, Option = 2, Password = 3, Mac = 4, Ip = 5 };
    QString name;
    QString key; // LanSetup's property name
    QString description;
    QString group;
    QString value;
    int readOnly = 0;
    int type = String;
    std::vector<std::pair<QString, QString>> options; // (description, value)
    double min = 0;
    double max = 0;
    bool loaded = false; // read from the device: only such values are ever written back
};

struct NetDeviceDesc {
    int type = 0;
    QString name;
    std::vector<NetPropDesc> properties; // groups in order, properties in order
};

struct NetSearchRequest {
    QString targetAddress;
    int timeoutMs = 0;
};

struct NetTcpConnectRequest {
    NetDeviceInfo device;
    NetConnectParams params;
    int baudRate = 0;
};

// The loaded description (a copy, with the device's values) or the error text.
struct NetLoadResult {
    NetDeviceDesc description;
    QString error;
};

// LanSetup's upgrade progress: the caller's value and the percentage.
using NetProgressFn = void (*)(int userValue, float percent);

struct NetUpgradeRequest {
    IHubWindow* owner = nullptr;
    QString path;
    QString password;
    NetProgressFn progress = nullptr;
    int userValue = 0;
};

// The dialog's edited description (the properties as loaded, in the same order)
// and the device password typed with it.
struct NetSubmitRequest {
    QString password;
    NetDeviceDesc description;
};

constexpr int MSG_NET_SEARCH = 1425;
constexpr int MSG_NET_DEVICE_FOUND = 1426;
constexpr int MSG_NET_CONNECT_UDP = 1427;
constexpr int MSG_NET_CONNECT_TCP = 1428;
constexpr int MSG_NET_DISCONNECT = 1429;
constexpr int MSG_NET_LOAD = 1430;
constexpr int MSG_NET_SUBMIT = 1431;
constexpr int MSG_NET_RESET = 1432;
constexpr int MSG_NET_FACTORY_RESET = 1433;
constexpr int MSG_NET_UPGRADE = 1434;
constexpr int MSG_NET_CLEAR = 1435;
constexpr int MSG_NET_SET_BIND_IP = 1436;

// Where a second argument is a QString, it is the error text, empty on success.
template <> struct EventTraits<MSG_NET_SEARCH> : EventArgs<const NetSearchRequest, QString> {
};
template <> struct EventTraits<MSG_NET_DEVICE_FOUND> : EventArgs<const NetDeviceInfo> {
};
template <> struct EventTraits<MSG_NET_CONNECT_UDP> : EventArgs<const NetDeviceInfo, QString> {
};
template <> struct EventTraits<MSG_NET_CONNECT_TCP> : EventArgs<const NetTcpConnectRequest, QString> {
};
// The device controller closes the module link first, then the gateway controller
// restores the gateway.
template <> struct EventTraits<MSG_NET_DISCONNECT> : EventArgs<> {
};
template <> struct EventTraits<MSG_NET_LOAD> : EventArgs<const NetDeviceInfo, NetLoadResult> {
};
template <> struct EventTraits<MSG_NET_SUBMIT> : EventArgs<const NetSubmitRequest, QString> {
};
// The gateway password.
template <> struct EventTraits<MSG_NET_RESET> : EventArgs<const QString, QString> {
};
template <> struct EventTraits<MSG_NET_FACTORY_RESET> : EventArgs<const QString, QString> {
};
template <> struct EventTraits<MSG_NET_UPGRADE> : EventArgs<const NetUpgradeRequest, QString> {
};
template <> struct EventTraits<MSG_NET_CLEAR> : EventArgs<> {
};
// The local address to bind to, empty for none.
template <> struct EventTraits<MSG_NET_SET_BIND_IP> : EventArgs<const QString> {
};

// A device as the tool registry's arguments (the Ethernet page opens the
// configuration dialog with them) and back.
inline QVariantMap NetDeviceInfoToArgs(const NetDeviceInfo& info)
{
    return { { QStringLiteral("handle"), QVariant::fromValue(reinterpret_cast<quintptr>(info.handle)) },
        { QStringLiteral("type"), info.deviceType }, { QStringLiteral("model"), info.model },
        { QStringLiteral("ip"), info.ip }, { QStringLiteral("mac"), info.mac },
        { QStringLiteral("firmware"), info.firmware }, { QStringLiteral("serial"), info.serialNumber },
        { QStringLiteral("status"), info.status } };
}

inline NetDeviceInfo NetDeviceInfoFromArgs(const QVariantMap& args)
{
    NetDeviceInfo info;
    info.handle = reinterpret_cast<void*>(args.value(QStringLiteral("handle")).value<quintptr>());
    info.deviceType = args.value(QStringLiteral("type")).toInt();
    info.model = args.value(QStringLiteral("model")).toString();
    info.ip = args.value(QStringLiteral("ip")).toString();
    info.mac = args.value(QStringLiteral("mac")).toString();
    info.firmware = args.value(QStringLiteral("firmware")).toString();
    info.serialNumber = args.value(QStringLiteral("serial")).toString();
    info.status = args.value(QStringLiteral("status")).toString();
    return info;
}
