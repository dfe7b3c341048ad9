#pragma once

#include <QString>

#include <cstdint>

#include "hub/hub_event.h"

class IHubWindow;

// The module's network: the self-organising network, routes, test sends, nearby
// networks and joining one.

struct AdHocRequest {
    bool write = false;
    int enabled = 0;
    bool master = false;
    bool ok = false; // out
    QString resultText; // out
};

struct RouteRequest {
    IHubWindow* owner = nullptr;
    QString destination; // hex text
    bool local = false;
    QString resultPath; // out
};

struct RouteTableRequest {
    IHubWindow* owner = nullptr;
    QString destination; // hex text
    QString hops; // hex addresses separated by commas
};

struct SendTestRequest {
    IHubWindow* owner = nullptr;
    bool unicast = true;
    QString destination; // hex text
    const uint8_t* bytes = nullptr;
    uint8_t length = 0;
};

struct NearNetRequest {
    int channel = 11;
    int timePerChannelMs = 0;
    IHubWindow* owner = nullptr;
};

struct NearNetRecord {
    QString networkId;
    QString channel;
    QString secondId;
    QString rssi;
    int allowJoin = 0;
};

constexpr int MSG_ADHOC_NETWORK = 1340;
constexpr int MSG_DETECT_ROUTE = 1341;
constexpr int MSG_ROUTE_DETECTED = 1342;
constexpr int MSG_SET_ROUTE = 1343;
constexpr int MSG_SEND_TEST = 1344;
constexpr int MSG_SEARCH_NEAR_NET = 1353;
constexpr int MSG_NEAR_NET_FOUND = 1354;
constexpr int MSG_SET_NETWORK = 1355;

template <> struct EventTraits<MSG_ADHOC_NETWORK> : EventArgs<AdHocRequest> {
};
template <> struct EventTraits<MSG_DETECT_ROUTE> : EventArgs<RouteRequest> {
};
template <> struct EventTraits<MSG_ROUTE_DETECTED> : EventArgs<const RouteRequest> {
};
template <> struct EventTraits<MSG_SET_ROUTE> : EventArgs<const RouteTableRequest> {
};
template <> struct EventTraits<MSG_SEND_TEST> : EventArgs<const SendTestRequest> {
};
// Out: ok.
template <> struct EventTraits<MSG_SEARCH_NEAR_NET> : EventArgs<const NearNetRequest, int> {
};
template <> struct EventTraits<MSG_NEAR_NET_FOUND> : EventArgs<const NearNetRecord> {
};
// The network id text and the channel number text.
template <> struct EventTraits<MSG_SET_NETWORK> : EventArgs<const QString, const QString> {
};
