// The built-in networks, in the scenario format (see README.md).
#include "scenario.h"

namespace radiosim {

namespace {

// Each built-in scenario is one JSON text: a "local" module that the host talks to, plus
// "remotes", every one marked loopback. In this network the neighbour lists agree in both
// directions (the coordinator lists 0x0001 at lqi 220, and Router-1 lists 0x0000 at 220).
// Router-15 stands apart on channel 15 and PAN 0x3C4D, which is the panId and channel of the first
// "nearbyNetworks" entry, the one with allowJoin true. Addresses and ids are written as hex text,
// a form that jsonNumber takes as a string.
const char* const kZigbee = R"({
  "description": "A QorMesh coordinator with routers and end devices; one router on channel 15.",
  "family": "zigbee",
  "local": {
    "workType": "QorMesh", "role": "coordinator", "name": "Coordinator", "password": "40517",
    "address": "0x0000", "channel": 20, "panId": "0x1A2B", "workSetting": 2,
    "destAddr": "0x0001", "power": 3, "destGroup": 1, "baudRate": 3, "serialInterval": 10,
    "firmware": "0x0105",
    "keys": {"1": "5A 69 67 42 65 65 41 6C 6C 69 61 6E 63 65 30 39",
             "2": "01 03 05 07 09 0B 0D 0F 00 02 04 06 08 0A 0C 0D"},
    "groups": [1],
    "rssi": [-40, -42],
    "neighbours": [{"address": "0x0001", "lqi": 220}, {"address": "0x0002", "lqi": 180}],
    "backupImage": 300
  },
  "remotes": [
    {"loopback": true, "workType": "QorMesh", "role": "router", "name": "Router-1", "address": "0x0001", "channel": 20,
     "panId": "0x1A2B", "workSetting": 1, "power": 3, "baudRate": 3, "firmware": "0x0105", "rssi": [-48, -50],
     "neighbours": [{"address": "0x0000", "lqi": 220}, {"address": "0x0002", "lqi": 150},
                    {"address": "0x0003", "lqi": 200}]},
    {"loopback": true, "workType": "QorMesh", "role": "router", "name": "Router-2", "address": "0x0002", "channel": 20,
     "panId": "0x1A2B", "workSetting": 1, "power": 3, "baudRate": 3, "firmware": "0x0105", "rssi": [-61, -63],
     "neighbours": [{"address": "0x0000", "lqi": 180}, {"address": "0x0001", "lqi": 150},
                    {"address": "0x0004", "lqi": 170}]},
    {"loopback": true, "workType": "QorMesh", "role": "enddevice", "name": "EndDevice-3", "address": "0x0003", "channel": 20,
     "panId": "0x1A2B", "workSetting": 0, "power": 2, "baudRate": 3, "firmware": "0x0105", "rssi": [-70, -72],
     "neighbours": [{"address": "0x0001", "lqi": 200}]},
    {"loopback": true, "workType": "QorMesh", "role": "enddevice", "name": "EndDevice-4", "address": "0x0004", "channel": 20,
     "panId": "0x1A2B", "workSetting": 0, "power": 2, "baudRate": 3, "firmware": "0x0105", "rssi": [-75, -77],
     "neighbours": [{"address": "0x0002", "lqi": 170}]},
    {"loopback": true, "workType": "QorMesh", "role": "router", "name": "Router-15", "address": "0x0010", "channel": 15,
     "panId": "0x3C4D", "workSetting": 1, "power": 3, "baudRate": 3, "firmware": "0x0104", "rssi": [-66, -68]}
  ],
  "nearbyNetworks": [
    {"network": "0x3C4D", "panId": "0x3C4D", "channel": 15, "rssi": -66, "allowJoin": true},
    {"network": "0x5E6F", "panId": "0x5E6F", "channel": 25, "rssi": -83, "allowJoin": false}
  ]
})";

// All three remotes share panId 0x1234 and send to the gateway's address 0x0001. Only LoRa-Node-4
// differs in radio settings, with channel 30 and airRate 5 against 23 and 2. KR650VA-3 also
// differs in protocolType and power.
const char* const kLora = R"({
  "description": "A LoRa gateway module with three nodes; one node on channel 30, air rate 5.",
  "family": "lora",
  "local": {"deviceId": "4C 52 00 00 00 00 00 01", "name": "LoRa-Gateway", "password": "40517", "workType": 0,
            "workMode": 0, "channel": 23, "airRate": 2, "power": 20, "panId": "0x1234", "address": "0x0001",
            "destAddr": "0x0002", "baudRate": 3, "devStatus": 1, "protocolType": "0x0100", "firmware": "0x0105",
            "rssi": -40},
  "remotes": [
    {"loopback": true, "deviceId": "4C 52 00 00 00 00 00 02", "name": "LoRa-Node-2", "channel": 23, "airRate": 2, "power": 20,
     "panId": "0x1234", "address": "0x0002", "destAddr": "0x0001", "protocolType": "0x0100", "rssi": -70},
    {"loopback": true, "deviceId": "4C 52 00 00 00 00 00 03", "name": "KR650VA-3", "channel": 23, "airRate": 2, "power": 17,
     "panId": "0x1234", "address": "0x0003", "destAddr": "0x0001", "protocolType": "0x0101", "rssi": -85},
    {"loopback": true, "deviceId": "4C 52 00 00 00 00 00 04", "name": "LoRa-Node-4", "channel": 30, "airRate": 5, "power": 20,
     "panId": "0x1234", "address": "0x0004", "destAddr": "0x0001", "protocolType": "0x0100", "rssi": -60}
  ]
})";

// The gateway's destAddr is 0xFFFF while every node's destAddr is 0x0001. TRM-Node-4 is the one
// node off channel 16, so a module that only looks at its own channel should not see it.
const char* const kTrm57x = R"({
  "description": "A TRM57x gateway module with three nodes; one node on channel 20.",
  "family": "trm57x",
  "local": {"mac": "00:12:4B:00:57:00:00:01", "firmwareVersion": "TRM57x V1.2.0", "name": "TRM-Gateway",
            "deviceType": 0, "workMode": 0, "channel": 16, "airRate": 3, "power": 20, "networkId": "0x0100",
            "address": "0x0001", "destAddr": "0xFFFF", "baudRate": 3, "runStatus": 1, "rssi": -38},
  "remotes": [
    {"loopback": true, "mac": "00:12:4B:00:57:00:00:02", "name": "TRM-Node-2", "deviceType": 1, "channel": 16, "airRate": 3,
     "networkId": "0x0100", "address": "0x0002", "destAddr": "0x0001", "runStatus": 1, "rssi": -66},
    {"loopback": true, "mac": "00:12:4B:00:57:00:00:03", "name": "TRM-Node-3", "deviceType": 1, "channel": 16, "airRate": 3,
     "networkId": "0x0100", "address": "0x0003", "destAddr": "0x0001", "runStatus": 1, "rssi": -79},
    {"loopback": true, "mac": "00:12:4B:00:57:00:00:04", "name": "TRM-Node-4", "deviceType": 1, "channel": 20, "airRate": 3,
     "networkId": "0x0100", "address": "0x0004", "destAddr": "0x0001", "runStatus": 1, "rssi": -58}
  ]
})";

} // namespace

// Returns a pointer to static text, which the caller may keep for the whole run and must not free.
const char* defaultScenario(Family family)
{
    // Each enumerator of Family has its own case, so a family added to the enum without a scenario
    // here falls through to the fallback below.
    switch (family) {
    case Family::Zigbee: return kZigbee;
    case Family::Lora: return kLora;
    case Family::Trm57x: return kTrm57x;
    }
    // This is reached only for a value outside the three enumerators, for example an integer cast
    // to Family. It also keeps a value being returned on every path.
    return kZigbee;
}

} // namespace radiosim
