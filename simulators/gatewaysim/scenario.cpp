/*
 * Reads a scenario, a JSON object with a non-empty "devices" list and an optional "cloud" account,
 * into device configurations, and expands them to the number of devices to play. Each device
 * member is handled by the rule with the same key in fieldRules, which converts and stores the
 * value or rejects it. completeDevice then fills family defaults and runs the checks that need the
 * family. expandDevices repeats entries in cycles, giving every copy its own loopback address and
 * MAC and, from the second cycle on, a shifted cloud id and a numbered name.
 */
#include "scenario.h"

#include "hex.h"

#include <arpa/inet.h>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace gatewaysim {

std::string macText(const MacAddress& mac)
{
    // Upper-case hex pairs such as 02:47:53:00:00:01. The 24 bytes leave room for the 17
    // characters and the NUL.
    char text[24];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

bool parseMac(const std::string& text, MacAddress* mac)
{
    unsigned v[6];
    char tail = 0;
    // The trailing %c makes sscanf return 7 when anything follows the sixth pair, so only exactly
    // six pairs give 6. The length of 17 together with %2x means each pair has two digits.
    if (text.size() != 17
        || std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        (*mac)[i] = static_cast<uint8_t>(v[i]);
    return true;
}

namespace {

bool isIpv4(const std::string& text)
{
    in_addr addr {};
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

using FieldReader = std::function<bool(const Json::Value&, DeviceConfig&)>;

// A rule returns false to reject the value, and readDevice turns that into the rule's expected
// text.
FieldReader textField(std::string DeviceConfig::*member)
{
    return [member](const Json::Value& v, DeviceConfig& d) {
        if (!v.isString())
            return false;
        d.*member = v.asString();
        return true;
    };
}

FieldReader ipField(std::string DeviceConfig::*member)
{
    return [member](const Json::Value& v, DeviceConfig& d) {
        // The address must parse as IPv4 dotted text.
        if (!v.isString() || !isIpv4(v.asString()))
            return false;
        d.*member = v.asString();
        return true;
    };
}

template <typename T> FieldReader numberField(T DeviceConfig::*member, int64_t max)
{
    return [member, max](const Json::Value& v, DeviceConfig& d) {
        // Accepts only values representable as int64 from 0 to max, and casts them to the member's
        // type.
        if (!v.isInt64() || v.asInt64() < 0 || v.asInt64() > max)
            return false;
        d.*member = static_cast<T>(v.asInt64());
        return true;
    };
}

bool readFamily(const Json::Value& v, DeviceConfig& d)
{
    // A number looks the family up by type code, and a text looks it up by family or model name.
    // "type" and "family" share this reader, so when both are given the one read last decides.
    d.family = v.isInt() ? findFamily(v.asInt()) : v.isString() ? findFamilyByName(v.asString()) : nullptr;
    return d.family != nullptr;
}

bool readFirmware(const Json::Value& v, DeviceConfig& d)
{
    // A number 0-255 becomes version text through firmwareText. A text is kept as given, and
    // completeDevice checks it only for non-JSON families.
    if (v.isInt() && v.asInt() >= 0 && v.asInt() <= 255) {
        d.firmware = firmwareText(static_cast<uint8_t>(v.asInt()));
        return true;
    }
    if (!v.isString())
        return false;
    d.firmware = v.asString();
    return true;
}

bool readPatches(const Json::Value& v, DeviceConfig& d)
{
    if (!v.isArray())
        return false;
    for (const auto& item : v) {
        // Each patch needs page, offset and hex, and nothing else. The member count is checked
        // last, after the hex has parsed.
        if (!item.isObject() || !item["page"].isInt() || !item["offset"].isInt() || !item["hex"].isString())
            return false;
        Patch patch;
        if (item["page"].asInt() < 0 || item["page"].asInt() > 255 || item["offset"].asInt() < 0)
            return false;
        patch.page = static_cast<uint8_t>(item["page"].asInt());
        patch.offset = static_cast<size_t>(item["offset"].asInt());
        if (!parseHex(item["hex"].asString(), &patch.bytes) || item.size() != 3)
            return false;
        d.patches.push_back(std::move(patch));
    }
    return true;
}

FieldReader objectField(Json::Value DeviceConfig::*member)
{
    return [member](const Json::Value& v, DeviceConfig& d) {
        if (!v.isObject())
            return false;
        d.*member = v;
        return true;
    };
}

bool readCloudId(const Json::Value& v, DeviceConfig& d)
{
    // The range 1 to 0xFFFFFFFF fits the uint32_t it is stored in.
    if (!v.isInt64() || v.asInt64() < 1 || v.asInt64() > 0xFFFFFFFFLL)
        return false;
    d.cloudId = static_cast<uint32_t>(v.asInt64());
    return true;
}

struct FieldRule {
    const char* key;
    const char* expected;
    FieldReader read;
};

// Built once, on first use. Keys match exactly, and each key has one rule.
const std::vector<FieldRule>& fieldRules()
{
    static const std::vector<FieldRule> rules = {
        { "type", "a known type code", readFamily },
        { "family", "a known family or model name", readFamily },
        { "name", "a text", textField(&DeviceConfig::name) },
        { "mac", "a MAC address XX:XX:XX:XX:XX:XX",
            [](const Json::Value& v, DeviceConfig& d) { return v.isString() && parseMac(v.asString(), &d.mac); } },
        { "ip", "an IPv4 address", ipField(&DeviceConfig::ip) },
        { "netmask", "an IPv4 address", ipField(&DeviceConfig::netmask) },
        { "gateway", "an IPv4 address", ipField(&DeviceConfig::gateway) },
        { "dns", "an IPv4 address", ipField(&DeviceConfig::dns) },
        { "password", "a text", textField(&DeviceConfig::password) },
        { "ipMode", "a number 0-255", numberField(&DeviceConfig::ipMode, 255) },
        { "configPort", "a port number 0-65535", numberField(&DeviceConfig::configPort, 65535) },
        { "firmware", "a version text \"V1.10\" or a number 0-255", readFirmware },
        { "reply", "\"binary\" or \"json\"",
            [](const Json::Value& v, DeviceConfig& d) {
                // jsonReply is set before the value is validated, but a refused value fails the
                // whole device anyway.
                d.jsonReply = v.isString() && v.asString() == "json";
                return v.isString() && (v.asString() == "json" || v.asString() == "binary");
            } },
        { "hardware", "a text", textField(&DeviceConfig::hardware) },
        { "serial", "a text", textField(&DeviceConfig::serial) },
        { "cloudSerial", "a text", textField(&DeviceConfig::cloudSerial) },
        { "patches", "a list of {\"page\", \"offset\", \"hex\"}", readPatches },
        { "document", "an object", objectField(&DeviceConfig::document) },
        { "baseDocument", "an object", objectField(&DeviceConfig::baseDocument) },
        { "cloudId", "a number 1-4294967295", readCloudId },
        { "cloudModel", "a text", textField(&DeviceConfig::cloudModel) },
    };
    return rules;
}

// Family defaults for what the scenario left out, then the checks that need
// the family (lengths of texts, pages of the patches).
bool completeDevice(DeviceConfig& d, std::string* error)
{
    // A missing name becomes the family's model name. A missing firmware becomes V1.10 for
    // non-JSON families and V1.0.0 for JSON ones.
    if (d.name.empty())
        d.name = d.family->model;
    bool stream = d.family->kind != FamilyKind::Json;
    if (d.firmware.empty())
        d.firmware = stream ? "V1.10" : "V1.0.0";
    if (stream && (!d.document.isNull() || !d.baseDocument.isNull() || d.cloudId || !d.cloudModel.empty())) {
        *error = "\"document\", \"baseDocument\", \"cloudId\" and \"cloudModel\" belong to CAN FD gateways";
        return false;
    }
    // Cloud ids are allowed only for type codes 96 and 106.
    if (d.cloudId && d.family->type != 96 && d.family->type != 106) {
        *error = "only BRIXAFDN-200V (96) and BRIXAFDN-400V (106) are reached through the cloud";
        return false;
    }
    uint8_t version = 0;
    // Only non-JSON firmware must parse as a version byte, and the parsed value is not used
    // further here.
    if (stream && !parseFirmwareText(d.firmware, &version)) {
        *error = "\"firmware\" must read V<major>.<two-digit minor>, from V1.00 to V3.55";
        return false;
    }
    if (!stream) {
        // The identity document has to fit one frame of 1,024 data bytes.
        for (const std::string* text : { &d.name, &d.firmware, &d.hardware, &d.serial, &d.cloudSerial, &d.password }) {
            if (text->size() > 64) {
                *error = "identity texts of a JSON-protocol device are at most 64 characters";
                return false;
            }
        }
        // JSON-protocol devices always answer in JSON, whatever "reply" said, and a cloud device
        // without a model gets one from its type code.
        d.jsonReply = true;
        if (d.cloudId && d.cloudModel.empty())
            d.cloudModel = d.family->type == 96 ? "brixafdn-200v" : "brixafdn-400v";
        return true;
    }
    const IdentityLayout& layout = identityLayout(d.family->kind);
    // A name or password exactly as long as its field is accepted. putText then stores it without
    // a NUL.
    if (d.name.size() > layout.nameLen || d.password.size() > layout.passLen) {
        *error = "\"name\" or \"password\" is longer than the device keeps (" + std::to_string(layout.nameLen) + " / "
            + std::to_string(layout.passLen) + " characters)";
        return false;
    }
    auto pages = pageLengths(*d.family, d.firmware);
    for (const auto& p : d.patches) {
        auto it = pages.find(p.page);
        // A patch must end within its page: offset plus byte count may equal the page length but
        // not exceed it.
        if (it == pages.end() || p.offset + p.bytes.size() > it->second) {
            *error = "a patch of page " + std::to_string(p.page) + " lies outside the device's pages";
            return false;
        }
    }
    return true;
}

bool readDevice(const Json::Value& item, DeviceConfig* device, std::string* error)
{
    if (!item.isObject()) {
        *error = "is not an object";
        return false;
    }
    // Keys come in jsoncpp's member-name order, and the first bad key stops the reading.
    for (const auto& key : item.getMemberNames()) {
        // Linear search over the rules, so keys are case-sensitive.
        const FieldRule* rule = nullptr;
        for (const auto& r : fieldRules())
            if (key == r.key)
                rule = &r;
        if (!rule) {
            *error = "unknown key \"" + key + "\"";
            return false;
        }
        if (!rule->read(item[key], *device)) {
            *error = "\"" + key + "\" must be " + rule->expected;
            return false;
        }
    }
    // Neither "type" nor "family" is needed on its own, but one of them must name a known family.
    if (!device->family) {
        *error = "needs \"type\" or \"family\" (known: " + familyNames() + ")";
        return false;
    }
    return completeDevice(*device, error);
}

} // namespace

namespace {

bool readCloud(const Json::Value& v, CloudAccount* cloud, std::string* error)
{
    for (const auto& key : v.getMemberNames()) {
        const Json::Value& item = v[key];
        // Texts of at most 127 characters and a port from 1 to 65535. An empty cloud object is
        // accepted and keeps the defaults.
        if ((key == "user" || key == "password") && item.isString() && item.asString().size() <= 127) {
            (key == "user" ? cloud->user : cloud->password) = item.asString();
        } else if (key == "port" && item.isInt() && item.asInt() > 0 && item.asInt() <= 65535) {
            cloud->port = static_cast<uint16_t>(item.asInt());
        } else {
            *error = "\"cloud\" takes \"user\" and \"password\" (texts of at most 127 characters) and \"port\"; \""
                + key + "\" is wrong";
            return false;
        }
    }
    return true;
}

} // namespace

bool parseScenario(const std::string& text, Scenario* scenario, std::string* error)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    Json::Value root;
    std::string parseError;
    std::istringstream in(text);
    if (!Json::parseFromStream(builder, in, &root, &parseError)) {
        *error = "not valid JSON: " + parseError;
        return false;
    }
    // root.size() must be 1, or 2 when cloud is present (1u + true), so any other top-level member
    // is refused.
    bool cloud = root.isObject() && root.isMember("cloud");
    if (!root.isObject() || !root["devices"].isArray() || root["devices"].empty() || root.size() != 1u + cloud
        || (cloud && !root["cloud"].isObject())) {
        *error = "needs a member \"devices\", a non-empty list, and may have \"cloud\", an object";
        return false;
    }
    // Results are gathered locally and moved into *scenario only when everything reads, so a
    // failure leaves the caller's scenario unchanged.
    Scenario result;
    if (cloud && !readCloud(root["cloud"], &result.cloud, error))
        return false;
    for (Json::ArrayIndex i = 0; i < root["devices"].size(); ++i) {
        DeviceConfig device;
        if (!readDevice(root["devices"][i], &device, error)) {
            *error = "device " + std::to_string(i + 1) + ": " + *error;
            return false;
        }
        result.devices.push_back(std::move(device));
    }
    *scenario = std::move(result);
    return true;
}

bool loadScenario(const std::string& path, Scenario* scenario, std::string* error)
{
    // The whole file is read as bytes and handed to parseScenario, and its errors get the path in
    // front.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseScenario(text.str(), scenario, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

Scenario defaultScenario()
{
    // Classic gateways of every width (the 2-channel one on firmware without the
    // timer table), both converter kinds and the ZigBee-Ethernet gateway.
    static const struct {
        int type;
        const char* firmware;
    } kDefaults[] = {
        { 160, "V1.10" },
        { 144, "V1.09" },
        { 128, "V1.10" },
        { 136, "V1.10" },
        { 37, "V1.20" },
        { 34, "V1.05" },
        { 51, "V1.05" },
    };
    std::vector<DeviceConfig> devices;
    for (const auto& entry : kDefaults) {
        DeviceConfig d;
        d.family = findFamily(entry.type);
        d.firmware = entry.firmware;
        // MACs run from 02:47:53:00:00:01 to 02:47:53:00:00:07, one per entry. No address is set,
        // so expandDevices assigns each one from --first-ip.
        d.mac = { 0x02, 0x47, 0x53, 0x00, 0x00, static_cast<uint8_t>(devices.size() + 1) };
        std::string ignored;
        // The error text is discarded, but completeDevice still fills the default name of each
        // entry.
        completeDevice(d, &ignored);
        devices.push_back(std::move(d));
    }
    // The cloud account keeps its defaults.
    return { devices, {} };
}

namespace {

// Repeated entries of a scenario get cloud ids this far apart.
constexpr uint32_t kCloudIdStep = 1000000;

bool loopbackHost(uint32_t addr)
{
    return (addr >> 24) == 127 && addr != 0x7F000000u && addr != 0x7FFFFFFFu;
}

std::string ipText(uint32_t addr)
{
    // Takes host byte order and converts to network order only around inet_ntop. ipValue below
    // does the reverse.
    in_addr a { htonl(addr) };
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

uint32_t ipValue(const std::string& text)
{
    in_addr a {};
    inet_pton(AF_INET, text.c_str(), &a);
    // An unparsable text gives 0, but callers pass texts already checked as IPv4.
    return ntohl(a.s_addr);
}

MacAddress repeatedMac(MacAddress mac, int cycle, std::set<MacAddress>& used)
{
    // The low three bytes, taken as one number, move by 0x10000 per cycle and then step by one
    // until unused, so 02:47:53:00:00:01 in cycle 1 becomes 02:47:53:01:00:01. Only the low 24
    // bits are stored, so the search wraps within the last three bytes.
    uint32_t low = static_cast<uint32_t>(mac[3] << 16 | mac[4] << 8 | mac[5]) + static_cast<uint32_t>(cycle) * 0x10000u;
    for (;; ++low) {
        mac[3] = static_cast<uint8_t>(low >> 16);
        mac[4] = static_cast<uint8_t>(low >> 8);
        mac[5] = static_cast<uint8_t>(low);
        if (!used.count(mac))
            return mac;
    }
}

std::string repeatedName(const std::string& name, size_t index, size_t maxLen)
{
    std::string suffix = "-" + std::to_string(index + 1);
    // The suffix counts from 1, and the name is cut so that name plus suffix stays within maxLen.
    // With maxLen 10, "GATEWAYPLUS" at index 9 becomes "GATEWAY-10". When maxLen is no longer than
    // the suffix, only the suffix remains.
    return name.substr(0, maxLen > suffix.size() ? maxLen - suffix.size() : 0) + suffix;
}

// Bound to every address, so the reported one may lie outside 127.0.0.0/8.
bool anyAddressDevice(
    DeviceConfig device, const ExpandOptions& options, std::vector<DeviceConfig>* devices, std::string* error)
{
    if (options.count > 1) {
        *error = "--any-address plays a single device";
        return false;
    }
    if (device.ip.empty())
        device.ip = options.firstIp;
    *devices = { device };
    return true;
}

} // namespace

bool expandDevices(const std::vector<DeviceConfig>& entries, const ExpandOptions& options,
    std::vector<DeviceConfig>* devices, std::string* error)
{
    if (entries.empty() || !isIpv4(options.firstIp)) {
        *error = entries.empty() ? "no devices" : "--first-ip is not an IPv4 address";
        return false;
    }
    if (options.anyAddress)
        return anyAddressDevice(entries.front(), options, devices, error);
    // A count of 0 plays every entry once.
    size_t count = options.count > 0 ? static_cast<size_t>(options.count) : entries.size();
    std::set<uint32_t> usedIps;
    std::set<MacAddress> usedMacs;
    std::set<uint32_t> usedCloudIds;
    std::vector<DeviceConfig> result;
    for (size_t k = 0; k < count; ++k) {
        DeviceConfig d = entries[k % entries.size()];
        int cycle = static_cast<int>(k / entries.size());
        uint32_t addr
            = cycle == 0 && !d.ip.empty() ? ipValue(d.ip) : ipValue(options.firstIp) + static_cast<uint32_t>(k);
        d.ip = ipText(addr);
        if (!loopbackHost(addr) || !usedIps.insert(addr).second) {
            *error = "device " + std::to_string(k + 1) + ": address " + d.ip
                + (loopbackHost(addr) ? " is used twice" : " is not a host address in 127.0.0.0/8");
            return false;
        }
        // Copies in the first cycle keep their MAC, cloud id and name, but they are still checked
        // for duplicates below.
        if (cycle > 0) {
            d.mac = repeatedMac(d.mac, cycle, usedMacs);
            // Cloud id 5 becomes 1000005 in cycle 1 and 2000005 in cycle 2.
            if (d.cloudId)
                d.cloudId = *d.cloudId + static_cast<uint32_t>(cycle) * kCloudIdStep;
            d.name = repeatedName(d.name, k, identityLayout(d.family->kind).nameLen);
        }
        if (d.cloudId && !usedCloudIds.insert(*d.cloudId).second) {
            *error = "device " + std::to_string(k + 1) + ": cloud id " + std::to_string(*d.cloudId) + " is used twice";
            return false;
        }
        // The insertion doubles as the duplicate check, so repeatedMac in later cycles also avoids
        // every MAC handed out before.
        if (!usedMacs.insert(d.mac).second) {
            *error = "device " + std::to_string(k + 1) + ": MAC " + macText(d.mac) + " is used twice";
            return false;
        }
        result.push_back(std::move(d));
    }
    *devices = std::move(result);
    return true;
}

} // namespace gatewaysim
