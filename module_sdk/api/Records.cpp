// The records of RadioCore.h cross the library boundary byte for byte; these
// checks keep their layout fixed.
#include "RadioCore.h"

#include <cstddef>

// Each assertion fixes a size or offset that callers on the other side of the boundary rely on; a
// failed check stops the build instead of shipping a changed layout.
static_assert(sizeof(char16_t) == 2);
// The serial and network variants both start at byte 4, so they overlay the same bytes. The serial
// variant ends with charTimeoutMs at 88 + 4 = 92, the whole record.
static_assert(sizeof(ConnectParam) == 92);
static_assert(offsetof(ConnectParam, serial.portName) == 4);
static_assert(offsetof(ConnectParam, serial.baudRate) == 68);
static_assert(offsetof(ConnectParam, serial.dataBits) == 72);
static_assert(offsetof(ConnectParam, serial.parity) == 76);
static_assert(offsetof(ConnectParam, serial.stopBits) == 80);
static_assert(offsetof(ConnectParam, serial.timeoutMs) == 84);
static_assert(offsetof(ConnectParam, serial.charTimeoutMs) == 88);
static_assert(offsetof(ConnectParam, net.remoteIp) == 4);
// remotePort at 36 is followed directly by localIp at 38, so no padding is allowed between them.
static_assert(offsetof(ConnectParam, net.remotePort) == 36);
static_assert(offsetof(ConnectParam, net.localIp) == 38);
static_assert(offsetof(ConnectParam, net.localPort) == 70);
static_assert(offsetof(ConnectParam, net.timeoutMs) == 72);

// The options of PropertyItem run from 336 to optionCount at 26736. That is 26400 bytes, exactly
// 200 options of 132 bytes each.
static_assert(sizeof(PropertyOption) == 132);
static_assert(sizeof(PropertyItem) == 26744);
static_assert(offsetof(PropertyItem, name) == 4);
static_assert(offsetof(PropertyItem, kind) == 36);
static_assert(offsetof(PropertyItem, value) == 40);
static_assert(offsetof(PropertyItem, unit) == 168);
static_assert(offsetof(PropertyItem, readonly) == 184);
static_assert(offsetof(PropertyItem, desc) == 188);
static_assert(offsetof(PropertyItem, min) == 320);
static_assert(offsetof(PropertyItem, max) == 328);
static_assert(offsetof(PropertyItem, options) == 336);
static_assert(offsetof(PropertyItem, optionCount) == 26736);

static_assert(sizeof(AdHocParam) == 8);
static_assert(sizeof(RouteTable) == 42);
static_assert(offsetof(RouteTable, hops) == 2);
static_assert(sizeof(NearNetworkInfo) == 16);
static_assert(offsetof(NearNetworkInfo, channel) == 4);
// An odd size of 17 leaves no room for padding, so every member must have one-byte alignment.
static_assert(sizeof(SecretKeyParam) == 17);
static_assert(sizeof(TopologyNeighbour) == 4);
static_assert(sizeof(TopologyNode) == 408);
static_assert(offsetof(TopologyNode, nodeInfo) == 2);
static_assert(offsetof(TopologyNode, neighbourCount) == 4);
// Neighbours run from 8 to the end at 408: 400 bytes, or 100 neighbours of 4 bytes each.
static_assert(offsetof(TopologyNode, neighbours) == 8);
static_assert(sizeof(GroupList) == 204);
static_assert(offsetof(GroupList, count) == 200);
static_assert(sizeof(BlacklistTable) == 4004);
static_assert(offsetof(BlacklistTable, count) == 4000);
static_assert(sizeof(WhitelistTable) == 8004);
static_assert(offsetof(WhitelistTable, count) == 8000);
