/*
 * Works out, from a module's role, kind, work type and coordinator flag, which tools the windows
 * offer, with no state of its own.
 */
#include "models/module/module_rules.h"

ConfigTools ConfigToolsFor(DeviceRole role, DeviceKind kind, WorkType workType, bool coordinator)
{
    const bool local = role == DeviceRole::Local;
    const bool qorMesh = workType == WORK_TYPE_QORMESH;
    ConfigTools tools;
    tools.router = local && workType == WORK_TYPE_QORNET;
    tools.makeNet = local && kind == DEV_KIND_ZIGBEE;
    tools.group = qorMesh;
    // For a QorMesh module exactly one of the white list and the black list is offered. For any
    // other work type, neither is.
    tools.whitelist = qorMesh && coordinator;
    tools.blacklist = qorMesh && !coordinator;
    // Upgrade is refused only for the DozeBee and QorNet work types, whatever the role.
    tools.upgrade = workType != WORK_TYPE_DOZEBEE && workType != WORK_TYPE_QORNET;
    return tools;
}

bool RemoteSearchAllowed(const DeviceInfo& info)
{
    // Both a local role and a non-empty address are needed.
    return info.role == DeviceRole::Local && !info.address.isEmpty();
}

bool NearNetworkAllowed(WorkType workType)
{
    return workType == WORK_TYPE_QORMESH;
}

const char* RoleKey(DeviceRole role)
{
    return role == DeviceRole::Local ? "dev_local" : "dev_remote";
}
