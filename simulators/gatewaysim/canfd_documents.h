#pragma once

#include "family.h"

#include <json/value.h>

#include <string>

namespace gatewaysim {

// What a CAN FD gateway's documents say about the device itself.
struct DocumentIdentity {
    std::string name, mac, ip, model, firmware, hardware, serial, cloudSerial;
    int type = 0;
    bool cloud = false; // registered with the cloud service
};

// The configuration document (command 2/1) a gateway of this family starts
// with: every member its configuration holds, with working values. Channel 1
// is configured; on the multi-channel families the last channel is left
// unconfigured (all bit timings 0).
Json::Value configDocument(const Family& family, const DocumentIdentity& id);

// The base information document (command 1/1) of the 4-channel family; null
// for the others unless `anyFamily` (what the cloud service reads of every model).
Json::Value baseDocument(const Family& family, const DocumentIdentity& id, bool anyFamily = false);

// The device data document (command 8/0): the cloud connection state.
Json::Value deviceDataDocument(const Family& family, const DocumentIdentity& id);

// The device log (command 4/1) a gateway starts with.
std::string deviceLogText(const DocumentIdentity& id);

// Sets the member at a dotted path, creating objects on the way.
void setPath(Json::Value& root, const std::string& path, const Json::Value& value);

} // namespace gatewaysim
