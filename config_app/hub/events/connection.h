#pragma once

#include <QString>

#include "hub/hub_event.h"

// Opening and closing the link to a module: the serial page, and the gateway
// controller reaching a module behind a gateway.

struct SerialRequest {
    QString portName;
    int baudRate = 115200;
    int dataBits = 8;
    int parity = 0; // 0 none, 1 odd, 2 even
    int stopBits = 0; // 0 one, 2 two
    int timeoutMs = 1000;
    int charTimeoutMs = 10;
};

// Transport of a module behind a gateway.
struct NetConnectParams {
    int tcp = 0; // 1 TCP client, 0 UDP
    QString remoteAddress;
    int remotePort = 0;
    QString localAddress;
    int localPort = 0;
    int timeoutMs = 0;
};

constexpr int MSG_OPEN_COM = 1225;
constexpr int MSG_CLOSE_COM = 1226; // the request's port name is shown
constexpr int MSG_STATUS_TEXT = 1227;
constexpr int MSG_CONNECT_LOCAL = 1228;
constexpr int MSG_CONNECT_NET = 1229;

template <> struct EventTraits<MSG_OPEN_COM> : EventArgs<const SerialRequest> {
};
template <> struct EventTraits<MSG_CLOSE_COM> : EventArgs<const SerialRequest> {
};
// The status text, and 1 when a link was opened or connected, 0 when it was closed.
template <> struct EventTraits<MSG_STATUS_TEXT> : EventArgs<const QString, const int> {
};
// Out: ok (1 or 0) and the result text.
template <> struct EventTraits<MSG_CONNECT_LOCAL> : EventArgs<int, QString> {
};
// Out: the error text, empty on success.
template <> struct EventTraits<MSG_CONNECT_NET> : EventArgs<const NetConnectParams, QString> {
};
