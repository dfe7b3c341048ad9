#pragma once

#include <QString>

#include <functional>
#include <map>

#include "hub/events/gateway.h"

// The gateway descriptions of "NetDevice.xml": per device type, its configurable
// properties in file order. Names, descriptions, groups and option captions are
// language keys; `translate` turns each into the text shown (a "##" group path
// part by part).
using NetDeviceDescMap = std::map<int, NetDeviceDesc>;
using TextLookup = std::function<QString(const QString& key)>;

// False when the file cannot be read or parsed; `error` then says why.
bool ReadNetDeviceFile(const QString& path, const TextLookup& translate, NetDeviceDescMap& out, QString& error);

// The model name listed for a LanSetup device type ("unknown" for the rest).
QString NetModelName(int deviceType);
// The language key of a LanSetup result code.
const char* NetErrorKey(int code);
// The gateway types whose module the program can reach (34, 37, 51).
bool IsListedGatewayType(int deviceType);
