#pragma once

#include <QString>

#include "RadioCore.h"
#include "foundation/device_types.h"
#include "hub/events/connection.h"
#include "hub/events/module.h"

class CConfigDocument;

// The fixed rules the device controller applies to RadioCore's records.

// Language key of a RadioCore last-error code ("unknown" for 1 and unknown codes).
const char* ErrorKey(int code);

// Translated group path of a property id: one group, or outer "##" inner.
QString GroupPath(int id, const CConfigDocument& texts);

// The grid row of a RadioCore property record.
PropItem BuildPropItem(const PropertyItem& record, const CConfigDocument& texts);

// Work type of the hub from property 0's record and the hub's device kind.
WorkType WorkTypeFrom(const PropertyItem& record, int deviceKind);

// RadioCore's connection records from the link settings of the pages and the
// tool. The serial one fails when the port name does not fit the record.
bool SerialConnectParam(const SerialRequest& request, ConnectParam* param);
ConnectParam NetConnectParam(const NetConnectParams& params);
