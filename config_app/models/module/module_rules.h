#pragma once

#include "foundation/device_types.h"
#include "hub/events/module.h"

// Which tools the windows offer for the module shown, from its role, kind and work
// type; the windows only apply the answer.

// The configuration page's toolbar.
struct ConfigTools {
    bool router = false; // route table: a local QORNET module
    bool makeNet = false; // self-organising network: a local ZigBee module
    bool group = false; // groups: QorMesh
    bool whitelist = false; // white list: a QorMesh coordinator
    bool blacklist = false; // black list: any other QorMesh node
    bool upgrade = true; // firmware upgrade: not DozeBee or QORNET modules
    bool operator==(const ConfigTools&) const = default;
};

// coordinator: the module's node type is the QorMesh coordinator.
ConfigTools ConfigToolsFor(DeviceRole role, DeviceKind kind, WorkType workType, bool coordinator);

// The device tree's buttons: the remote search once the local module's address is
// known, the nearby networks for a QorMesh module.
bool RemoteSearchAllowed(const DeviceInfo& info);
bool NearNetworkAllowed(WorkType workType);

// The role as the windows write it.
const char* RoleKey(DeviceRole role);
