#pragma once

#include <cstdint>

// Ids of the hub's members, its event ids and the device kinds and work types it
// keeps. The numbers are fixed: every window, dialog and controller uses them.

using EventArg = std::intptr_t; // an event argument: a number or a record's address

// Controllers.
constexpr int CTRL_DEVICE = 1;
constexpr int CTRL_OUTPUT = 3;
constexpr int CTRL_NET_DEVICE = 4;

// Windows.
constexpr int WND_MAIN = 101;
constexpr int WND_CONNECT = 102;
constexpr int WND_CONFIG = 103;
constexpr int WND_DEMO = 104;
constexpr int WND_OUTPUT = 105;
constexpr int WND_DEVICE = 106;
constexpr int WND_RANGE_TEST = 107;
constexpr int WND_TOPOLOGY = 108;

// Device kinds chosen on the connection page.
constexpr int DEV_KIND_NONE = 0;
constexpr int DEV_KIND_ZIGBEE = 1;
constexpr int DEV_KIND_LORA = 2;
constexpr int DEV_KIND_TRM57X = 3;

// Work types of the connected module (0: not determined).
constexpr int WORK_TYPE_NONE = 0;
constexpr int WORK_TYPE_SWIFTBEE = 1;
constexpr int WORK_TYPE_DOZEBEE = 2;
constexpr int WORK_TYPE_QORNET = 3;
constexpr int WORK_TYPE_QORMESH = 4;
constexpr int WORK_TYPE_LORA_256 = 5;
constexpr int WORK_TYPE_LORA_257 = 6;
constexpr int WORK_TYPE_LORA_258 = 7;

// Events. Arguments are listed beside each id; "out" marks fields the handler fills.
// Records live on the raiser's stack for the duration of the synchronous call.
constexpr int MSG_OPEN_COM = 1225; // SerialRequest*, 0
constexpr int MSG_CLOSE_COM = 1226; // SerialRequest*, 0
constexpr int MSG_STATUS_TEXT = 1227; // const QString*, 1 opened/connected or 0 closed
constexpr int MSG_CONNECT_LOCAL = 1228; // out int* ok, out QString* result text
constexpr int MSG_CONNECT_NET = 1229; // NetConnectParams*, out QString* error text
constexpr int MSG_DEVICE_ADDED = 1325; // DeviceInfo*, 0
constexpr int MSG_ADD_REMOTE = 1326; // DeviceInfo*, 0
constexpr int MSG_SEARCH_REMOTE = 1327; // SearchRemoteRequest*, out int* count
constexpr int MSG_SEARCH_CHANNEL = 1328; // channel number, 0
constexpr int MSG_LOAD_DEVICE = 1329; // DeviceInfo*, 0
constexpr int MSG_DEVICE_LOADED = 1330; // DeviceInfo*, std::vector<PropItem>*
constexpr int MSG_SAVE_CONFIG = 1331; // 0, 0
constexpr int MSG_WRITE_DATA = 1332; // WriteRequest*, out int* ok
constexpr int MSG_CLEAR_REMOTE = 1333; // 0, 0
constexpr int MSG_RESET_DEVICE = 1334; // 0, 0
constexpr int MSG_RESTORE_DEFAULT = 1335; // 0, 0
constexpr int MSG_UPGRADE = 1336; // FileRequest*, 0
constexpr int MSG_UPGRADE_DONE = 1337; // const QString* result, ok
constexpr int MSG_DEVICE_CLEARED = 1338; // 0, 0
constexpr int MSG_DISCONNECTED = 1339; // 0, 0
constexpr int MSG_ADHOC_NETWORK = 1340; // AdHocRequest*, 0
constexpr int MSG_DETECT_ROUTE = 1341; // RouteRequest*, 0
constexpr int MSG_ROUTE_DETECTED = 1342; // RouteRequest*, 0
constexpr int MSG_SET_ROUTE = 1343; // RouteTableRequest*, 0
constexpr int MSG_SEND_TEST = 1344; // SendTestRequest*, 0
constexpr int MSG_SEND_WITH_DEST = 1345; // FlagRequest*, out int* ok
constexpr int MSG_RECV_WITH_SRC = 1346; // FlagRequest*, out int* ok
constexpr int MSG_LOCAL_LOADED = 1347; // const int* handle, 0
constexpr int MSG_LOAD_SIMULATED = 1348; // 0, 0
constexpr int MSG_LOGIN_REQUIRED = 1349; // out int* logged in (preset 0), 0
constexpr int MSG_LOGIN = 1350; // const QString* password, out int* ok
constexpr int MSG_PASSWORD_ENABLE = 1351; // FlagRequest*, out int* ok
constexpr int MSG_DELETE_REMOTE = 1352; // module handle, 0
constexpr int MSG_SEARCH_NEAR_NET = 1353; // NearNetRequest*, out int* ok
constexpr int MSG_NEAR_NET_FOUND = 1354; // NearNetRecord*, 0
constexpr int MSG_SET_NETWORK = 1355; // const QString* network id, const QString* channel
constexpr int MSG_TMP_SET_DEST = 1356; // 16-bit address, out int* ok
constexpr int MSG_TMP_RESTORE_DEST = 1357; // 0, 0
constexpr int MSG_LOOPBACK_TEST = 1358; // LoopbackRequest*, out int* ok
constexpr int MSG_GET_RSSI = 1359; // RssiRequest*, out int* ok
constexpr int MSG_SECRET_KEY = 1360; // SecretKeyRequest*, out int* ok
constexpr int MSG_BACKUP = 1361; // FileRequest*, 0
constexpr int MSG_BACKUP_DONE = 1362; // const QString* result, ok
constexpr int MSG_RESTORE_BACKUP = 1363; // FileRequest*, 0
constexpr int MSG_RESTORE_BACKUP_DONE = 1364; // const QString* result, ok
constexpr int MSG_TOPOLOGY_BY_ADDR = 1365; // 16-bit address, time-out ms
constexpr int MSG_TOPOLOGY_BROADCAST = 1366; // time-out ms, 0
constexpr int MSG_TOPOLOGY_STOP = 1367; // 0, 0
constexpr int MSG_TOPOLOGY_RESULT = 1368; // std::vector<TopologyNodeInfo>*, 0
constexpr int MSG_ALTER_GROUP = 1369; // GroupRequest*, out int* ok
constexpr int MSG_BLACKLIST_ENABLE = 1370; // BlacklistRequest*, out int* ok
constexpr int MSG_ALTER_BLACKLIST = 1371; // BlacklistRequest*, out int* ok
constexpr int MSG_WHITELIST_ENABLE = 1372; // WhitelistRequest*, out int* ok
constexpr int MSG_ALTER_WHITELIST = 1373; // WhitelistRequest*, out int* ok
constexpr int MSG_NET_SEARCH = 1425; // NetSearchRequest*, out QString* error text
constexpr int MSG_NET_DEVICE_FOUND = 1426; // NetDeviceInfo*, 0
constexpr int MSG_NET_CONNECT_UDP = 1427; // NetDeviceInfo*, out QString* error text
constexpr int MSG_NET_CONNECT_TCP = 1428; // NetTcpConnectRequest*, out QString* error text
constexpr int MSG_NET_DISCONNECT = 1429; // 0, 0
constexpr int MSG_NET_LOAD = 1430; // NetDeviceInfo*, out (owned by the net controller)
constexpr int MSG_NET_SUBMIT = 1431; // const QString* password, out QString* error text
constexpr int MSG_NET_RESET = 1432; // const QString* password, out QString* error text
constexpr int MSG_NET_FACTORY_RESET = 1433; // const QString* password, out QString* error text
constexpr int MSG_NET_UPGRADE = 1434; // upgrade request, out QString* error text
constexpr int MSG_NET_CLEAR = 1435; // 0, 0
constexpr int MSG_NET_SET_BIND_IP = 1436; // const QString* local address, 0
constexpr int MSG_LOG_TEXT = 1525; // const QString* text ending in "\r\n", 0
constexpr int MSG_RW_DATA = 1526; // const RwRecord*, 0
constexpr int MSG_QUERY_CLOSE = 2025; // out int* may close (preset 1), 0
constexpr int MSG_CLOSING = 2026; // 0, 0

template <class T> T* argPtr(EventArg arg)
{
    return reinterpret_cast<T*>(arg);
}

template <class T> EventArg toArg(T* record)
{
    return reinterpret_cast<EventArg>(record);
}
