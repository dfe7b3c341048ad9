/*
 * Reads a ZigbeeModule from scenario JSON, applies later `set` changes to it, and writes its whole
 * state back as JSON. readSettings runs five readers in turn (identity, security, lists, network,
 * backup image), and readPlace adds the air-node data and the parent. readZigbeeModule first sets
 * defaults, then reads, then fills in a MAC, name and password the scenario left out. It then
 * checks the channel and snapshots the result as the factory settings. changeZigbeeModule uses the
 * same readers without defaults, so only the keys given change.
 */
#include "zigbee_module.h"

#include "json_object.h"
#include "sha256.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace radiosim {

namespace {

constexpr const char* kDefaultPassword = "40517";

constexpr const char* kRoleNames[] = { "enddevice", "router", "coordinator" };

// Moves the settings to another work type, keeping the fields both layouts have.
void relayout(ZigbeeSettings& s, WorkType type)
{
    // The old body and type are saved before the body is replaced by zeros sized for the new
    // layout.
    Bytes old = s.body;
    WorkType oldType = s.workType;
    s.body.assign(bodyLength(type), 0);
    s.workType = type;
    // A body that does not fit its old layout, such as an empty one, is not copied, and the new
    // body stays all zeros.
    if (old.size() != bodyLength(oldType))
        return;
    // Fields are matched by name and must also match in size. Going from QorMesh to SwiftBee keeps
    // the head and power, baudRate and the other serial fields, but drops recvDataFormat,
    // destGroup and serialInterval.
    for (const auto& f : configFields(type)) {
        const FieldDef* before = findConfigField(oldType, f.name);
        if (before && before->size == f.size)
            std::memcpy(&s.body[f.offset], &old[before->offset], f.size);
    }
}

// An absent key is accepted as null, and the caller checks isNull. A null value has size 0, so it
// passes the limit check.
const Json::Value& arrayOf(JsonObject& obj, const char* key, size_t most = SIZE_MAX)
{
    const Json::Value& value = obj.take(key);
    if (!value.isNull() && !value.isArray())
        throw ScenarioError(obj.where(key) + ": a list is expected");
    if (value.size() > most)
        throw ScenarioError(obj.where(key) + ": at most " + std::to_string(most) + " entries");
    return value;
}

void readIdentity(JsonObject& obj, ZigbeeSettings& s)
{
    // The work type is handled before the body fields below, so they are written at offsets of the
    // new layout. A type given here is also what the variant check sees.
    if (obj.has("workType")) {
        std::string name = obj.text("workType", 16, "");
        auto type = workTypeFromName(name);
        if (!type)
            throw ScenarioError(
                obj.where("workType") + ": \"" + name + "\" is not QorMesh, SwiftBee, DozeBee or QORNET");
        relayout(s, *type);
    }
    s.variant = obj.flag("variant", s.variant);
    // The variant flag is checked against the work type after any change, so setting "workType"
    // away from SwiftBee while variant stays true fails.
    if (s.variant && s.workType != WorkType::SwiftBee)
        throw ScenarioError(obj.where("variant") + ": only a SwiftBee module has the type-code-3 variant");
    if (obj.has("role")) {
        std::string name = obj.text("role", 16, "");
        auto it = std::find(std::begin(kRoleNames), std::end(kRoleNames), name);
        if (it == std::end(kRoleNames))
            throw ScenarioError(obj.where("role") + ": coordinator, router or enddevice is expected");
        // The index into kRoleNames is the role code: "enddevice" 0, "router" 1, "coordinator" 2,
        // as in kRoleEndDevice, kRoleRouter and kRoleCoordinator.
        s.role = static_cast<uint8_t>(it - std::begin(kRoleNames));
    }
    s.marker = static_cast<uint8_t>(obj.number("marker", 0, 0xFF, s.marker));
    s.firmware = static_cast<uint16_t>(obj.number("firmware", 0, 0xFFFF, s.firmware));
    for (const auto& f : configFields(s.workType)) {
        if (obj.has(f.name))
            writeFieldJson(s.body, f, obj.take(f.name), obj.where(f.name));
    }
}

void readSecurity(JsonObject& obj, ZigbeeSettings& s)
{
    s.passwordEnabled = obj.flag("passwordEnabled", s.passwordEnabled);
    // When "keys" is given, it replaces every stored key. When it is absent, the keys stay as they
    // were.
    const Json::Value& keys = obj.take("keys");
    if (keys.isNull())
        return;
    JsonObject keyObj(keys, obj.where("keys"));
    s.keys.clear();
    for (const auto& name : keys.getMemberNames()) {
        long long type = 0;
        Bytes bytes;
        std::string where = keyObj.path() + "." + name;
        // Each member name is a key type number from 0 to 255, such as "1". Its value must be 16
        // hex bytes, written in at most 64 characters.
        if (!parseNumberText(name, &type) || type < 0 || type > 255)
            throw ScenarioError(where + ": the key type must be a number");
        if (!parseHexText(jsonText(keyObj.take(name.c_str()), where, 64), &bytes) || bytes.size() != 16)
            throw ScenarioError(where + ": 16 hex bytes are expected");
        std::copy(bytes.begin(), bytes.end(), s.keys[static_cast<uint8_t>(type)].begin());
    }
}

void readLists(JsonObject& obj, ZigbeeSettings& s)
{
    // Each list here replaces the old one only when given. The limits come from kMaxGroups (16),
    // kMaxBlacklist (32) and kMaxWhitelist (256).
    if (const auto& groups = arrayOf(obj, "groups", kMaxGroups); !groups.isNull()) {
        s.groups.clear();
        for (const auto& g : groups)
            s.groups.push_back(static_cast<uint16_t>(jsonNumber(g, obj.where("groups"), 0, 0xFFFF)));
    }
    s.blacklistEnabled = obj.flag("blacklistEnabled", s.blacklistEnabled);
    if (const auto& list = arrayOf(obj, "blacklist", kMaxBlacklist); !list.isNull()) {
        s.blacklist.clear();
        for (const auto& item : list) {
            JsonObject entry(item, obj.where("blacklist"));
            BlacklistEntry e;
            e.panId = static_cast<uint16_t>(entry.number("panId", 0, 0xFFFF, 0));
            e.channelMask = static_cast<uint16_t>(entry.number("channelMask", 0, 0xFFFF, 0));
            entry.rejectUnknownKeys();
            s.blacklist.push_back(e);
        }
    }
    s.whitelistEnabled = obj.flag("whitelistEnabled", s.whitelistEnabled);
    if (const auto& list = arrayOf(obj, "whitelist", kMaxWhitelist); !list.isNull()) {
        s.whitelist.clear();
        for (const auto& item : list) {
            Mac mac {};
            if (!parseMacText(jsonText(item, obj.where("whitelist"), 32), mac.data()))
                throw ScenarioError(obj.where("whitelist") + ": MAC addresses such as \"00:12:4B:00:00:00:00:01\"");
            s.whitelist.push_back(mac);
        }
    }
}

void readNetwork(JsonObject& obj, ZigbeeSettings& s)
{
    if (const auto& routes = obj.take("routes"); !routes.isNull()) {
        JsonObject routeObj(routes, obj.where("routes"));
        s.routes.clear();
        // Member names are target addresses, parsed as numbers. Each value is a list of at most 20
        // hop addresses, stored in the order given.
        for (const auto& name : routes.getMemberNames()) {
            std::string where = routeObj.path() + "." + name;
            long long target = jsonNumber(Json::Value(name), where, 0, 0xFFFF);
            const Json::Value& hops = routeObj.take(name.c_str());
            if (!hops.isArray() || hops.size() > 20)
                throw ScenarioError(where + ": a list of at most 20 hop addresses is expected");
            auto& route = s.routes[static_cast<uint16_t>(target)];
            for (const auto& hop : hops)
                route.push_back(static_cast<uint16_t>(jsonNumber(hop, where, 0, 0xFFFF)));
        }
    }
    if (const auto& rssi = obj.take("rssi"); !rssi.isNull()) {
        // A two-element list sets both RSSI values. Any other value is read as one number and
        // copied to both, so 60 gives { 60, 60 }.
        bool pair = rssi.isArray() && rssi.size() == 2;
        s.rssi[0] = static_cast<int8_t>(jsonNumber(pair ? rssi[0] : rssi, obj.where("rssi"), -128, 127));
        s.rssi[1] = static_cast<int8_t>(pair ? jsonNumber(rssi[1], obj.where("rssi"), -128, 127) : s.rssi[0]);
    }
    if (const auto& adHoc = obj.take("adHoc"); !adHoc.isNull()) {
        JsonObject a(adHoc, obj.where("adHoc"));
        s.adHocEnable = static_cast<uint8_t>(a.number("enable", 0, 255, s.adHocEnable));
        s.adHocOption = static_cast<uint8_t>(a.number("option", 0, 255, s.adHocOption));
        a.rejectUnknownKeys();
    }
    if (const auto& list = arrayOf(obj, "neighbours"); !list.isNull()) {
        s.neighbours.clear();
        for (const auto& item : list) {
            JsonObject n(item, obj.where("neighbours"));
            Neighbour neighbour;
            neighbour.address = static_cast<uint16_t>(n.number("address", 0, 0xFFFF, 0));
            neighbour.lqi = static_cast<uint8_t>(n.number("lqi", 0, 255, 0));
            n.rejectUnknownKeys();
            s.neighbours.push_back(neighbour);
        }
    }
}

// A backup image is given as hex bytes, or as a size filled with a pattern.
void readBackupImage(JsonObject& obj, ZigbeeSettings& s)
{
    const Json::Value& image = obj.take("backupImage");
    if (image.isNull())
        return;
    // Only a string containing a space is read as hex bytes. Anything else goes to jsonNumber as a
    // byte count.
    if (image.isString() && !image.asString().empty() && image.asString().find(' ') != std::string::npos) {
        if (!parseHexText(image.asString(), &s.backupImage))
            throw ScenarioError(obj.where("backupImage") + ": hex bytes such as \"01 02 03\" are expected");
        return;
    }
    // The count may be 0 to 16 << 20, that is 16777216 bytes.
    long long size = jsonNumber(image, obj.where("backupImage"), 0, 16 << 20);
    s.backupImage.resize(static_cast<size_t>(size));
    for (size_t i = 0; i < s.backupImage.size(); ++i)
        s.backupImage[i] = static_cast<uint8_t>(i * 31 + 7);
}

void readPlace(JsonObject& obj, ZigbeeModule& m)
{
    readAirNode(obj, m);
    if (const Json::Value& parent = obj.take("parent"); !parent.isNull())
        m.parent = static_cast<uint16_t>(jsonNumber(parent, obj.where("parent"), 0, 0xFFFF));
}

void readSettings(JsonObject& obj, ZigbeeSettings& s)
{
    // The identity comes first, so the layout is settled before later readers and the defaults in
    // readZigbeeModule use the body.
    readIdentity(obj, s);
    readSecurity(obj, s);
    readLists(obj, s);
    readNetwork(obj, s);
    readBackupImage(obj, s);
}

} // namespace

uint32_t ZigbeeModule::number(const char* name) const
{
    // A field name the current layout lacks reads as 0 or empty text, and the setters ignore it,
    // so no call here fails on a missing field.
    const FieldDef* f = findConfigField(workType, name);
    return f ? fieldNumber(body, *f) : 0;
}

void ZigbeeModule::setNumber(const char* name, uint32_t value)
{
    if (const FieldDef* f = findConfigField(workType, name))
        setFieldNumber(body, *f, value);
}

void ZigbeeModule::setText(const char* name, const std::string& value)
{
    if (const FieldDef* f = findConfigField(workType, name))
        setFieldText(body, *f, value);
}

std::string ZigbeeModule::text(const char* name) const
{
    const FieldDef* f = findConfigField(workType, name);
    return f ? fieldText(body, *f) : std::string();
}

uint16_t ZigbeeModule::typeCode() const
{
    // A SwiftBee with variant set reports 3 in place of its table code, 1.
    return variant ? 3 : workTypeInfo(workType).typeCode;
}

void setNeighbour(std::vector<Neighbour>& table, uint16_t address, uint8_t lqi)
{
    // Matches the first entry with this address. LQI 0 removes that entry, and for an address not
    // in the table it adds nothing.
    auto entry
        = std::find_if(table.begin(), table.end(), [address](const Neighbour& n) { return n.address == address; });
    if (entry == table.end()) {
        if (lqi != 0)
            table.push_back({ address, lqi });
    } else if (lqi == 0) {
        table.erase(entry);
    } else {
        entry->lqi = lqi;
    }
}

ZigbeeModule readZigbeeModule(const Json::Value& value, const std::string& path, bool local, const RadioSettings& radio)
{
    ZigbeeModule module;
    module.radio.settings = radio;
    // The body is sized for the default QorMesh layout and given channel 11 before reading. A
    // relayout to another work type then carries the channel over.
    module.body.assign(bodyLength(module.workType), 0);
    module.setNumber(field::kChannel, kFirstChannel);
    module.role = local ? kRoleCoordinator : kRoleRouter;
    JsonObject obj(value, path);
    // Presence is checked before reading, so defaults fill only what the scenario omitted.
    bool macGiven = obj.has(field::kMac);
    bool nameGiven = obj.has(field::kName);
    bool passwordGiven = obj.has(field::kPassword);
    readSettings(obj, module);
    readPlace(obj, module);
    obj.rejectUnknownKeys();
    if (!macGiven) {
        const FieldDef* mac = findConfigField(module.workType, field::kMac);
        static const uint8_t kPrefix[6] = { 0x00, 0x12, 0x4B, 0x00, 0x00, 0x00 };
        // The head with "mac" is in every layout, so mac is never null. The default MAC is a fixed
        // six-byte prefix followed by the two-byte address.
        std::memcpy(&module.body[mac->offset], kPrefix, sizeof(kPrefix));
        writeBe(module.body, mac->offset + 6, 2, module.address());
    }
    if (!nameGiven)
        module.setText(field::kName,
            std::string(workTypeInfo(module.workType).name) + "-" + addressText(module.address()).substr(2));
    if (!passwordGiven)
        module.setText(field::kPassword, kDefaultPassword);
    if (local && !module.present)
        throw ScenarioError(path + ".present: the local module is always there");
    // Checked last, so a channel moved by a work type change or given directly is also checked. A
    // module without "channel" keeps the default 11.
    int channel = module.channel();
    if (channel < kFirstChannel || channel > kLastChannel)
        throw ScenarioError(path + ".channel: " + std::to_string(channel) + " is not a ZigBee channel (11 to 26)");
    // Taken after the defaults, so a factory reset brings back the generated MAC, name and
    // password too.
    module.factory = static_cast<const ZigbeeSettings&>(module);
    return module;
}

void changeZigbeeModule(ZigbeeModule& module, const Json::Value& value, const std::string& path)
{
    JsonObject obj(value, path);
    readSettings(obj, module);
    readPlace(obj, module);
    // The login state can be set only through `set`, not in the initial scenario.
    module.loggedIn = obj.flag("loggedIn", module.loggedIn);
    obj.rejectUnknownKeys();
}

Json::Value zigbeeModuleState(const ZigbeeModule& m)
{
    Json::Value state(Json::objectValue);
    state["workType"] = workTypeInfo(m.workType).name;
    state["variant"] = m.variant;
    state["typeCode"] = m.typeCode();
    // role % 3 keeps the index inside kRoleNames for any role byte.
    state["role"] = kRoleNames[m.role % 3];
    state["marker"] = m.marker;
    state["firmware"] = m.firmware;
    for (const auto& f : configFields(m.workType))
        state[f.name] = fieldJson(m.body, f);
    state["passwordEnabled"] = m.passwordEnabled;
    state["loggedIn"] = m.loggedIn;
    Json::Value& keys = state["keys"] = Json::Value(Json::objectValue);
    for (const auto& [type, key] : m.keys)
        keys[std::to_string(type)] = hexText(key);
    Json::Value& groups = state["groups"] = Json::Value(Json::arrayValue);
    for (uint16_t g : m.groups)
        groups.append(g);
    state["blacklistEnabled"] = m.blacklistEnabled;
    Json::Value& black = state["blacklist"] = Json::Value(Json::arrayValue);
    for (const auto& e : m.blacklist) {
        Json::Value entry;
        entry["panId"] = e.panId;
        entry["channelMask"] = e.channelMask;
        black.append(entry);
    }
    state["whitelistEnabled"] = m.whitelistEnabled;
    Json::Value& white = state["whitelist"] = Json::Value(Json::arrayValue);
    for (const auto& mac : m.whitelist)
        white.append(macText(mac));
    Json::Value& routes = state["routes"] = Json::Value(Json::objectValue);
    for (const auto& [target, hops] : m.routes) {
        // Route targets become object keys as address text. Hops stay numbers.
        Json::Value& list = routes[addressText(target)] = Json::Value(Json::arrayValue);
        for (uint16_t hop : hops)
            list.append(hop);
    }
    state["rssi"].append(m.rssi[0]);
    state["rssi"].append(m.rssi[1]);
    state["adHoc"]["enable"] = m.adHocEnable;
    state["adHoc"]["option"] = m.adHocOption;
    Json::Value& neighbours = state["neighbours"] = Json::Value(Json::arrayValue);
    for (const auto& n : m.neighbours) {
        Json::Value entry;
        entry["address"] = n.address;
        entry["lqi"] = n.lqi;
        neighbours.append(entry);
    }
    // The backup image is reported by its size and SHA-256 digest, not its bytes.
    state["backupImageBytes"] = static_cast<Json::UInt64>(m.backupImage.size());
    state["backupImageSha256"] = sha256Hex(m.backupImage);
    addImageState(m.firmwareImage, "firmwareImage", state);
    state["parent"] = m.parent ? Json::Value(*m.parent) : Json::Value();
    addAirNodeState(m, state);
    return state;
}

} // namespace radiosim
