/*
 * Decodes device search replies into SearchInfo. The binary form is checked for length, a
 * four-byte lead and two fixed trailing bytes, and its fields are then read from fixed offsets.
 * The JSON form is unwrapped by decodeJsonFrame and checked for command 1 and status 0, and its
 * payload is parsed as an object whose string members fill the text fields.
 */
#include "transport/SearchReply.h"

#include "json/JsonDocument.h"
#include "json/JsonFrame.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>

namespace lansetup {

const uint8_t kSearchRequest[6] = { 0xA1, 0x15, 0x02, 0x00, 0x00, 0xFF };

namespace {

constexpr uint8_t kStreamMagic[4] = { 0x00, 0x02, 0x00, 0x02 };

std::string macText(const uint8_t* mac)
{
    // Six pairs and five colons make 17 characters, plus the terminator.
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::string ipText(const uint8_t* ip)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

uint16_t bigEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::string memberText(const Json::Value& root, const char* name)
{
    const Json::Value& value = root[name];
    return value.isString() ? value.asString() : std::string();
}

} // namespace

std::string streamFirmwareText(uint8_t version)
{
    char text[16];
    // The hundreds are added to a base of 1: 10 gives "V1.10" and 205 gives "V3.05".
    std::snprintf(text, sizeof(text), "V%d.%02d", version / 100 + 1, version % 100);
    return text;
}

bool parseStreamSearchReply(const uint8_t* data, size_t length, SearchInfo& info)
{
    if (!data || length < kStreamReplyLength)
        return false;
    // Bytes 0..3, 23 and 24 are fixed, and the fields lie between them.
    if (std::equal(kStreamMagic, kStreamMagic + 4, data) == false || data[23] != 0x00 || data[24] != 0xFF)
        return false;
    info.mac = macText(data + 4);
    info.deviceType = data[14];
    info.ipMode = data[15];
    info.firmware = streamFirmwareText(data[16]);
    info.ip = ipText(data + 17);
    // The high byte comes first: bytes 0x1F 0x90 give 8080.
    info.tcpConfigPort = bigEndian16(data + 21);
    return true;
}

bool parseJsonSearchReply(const uint8_t* data, size_t length, uint8_t leadByte, SearchInfo& info, std::string* error)
{
    JsonPackage reply;
    if (decodeJsonFrame(data, length, leadByte, reply) != FrameCheck::Ok)
        return false;
    if (reply.command != 1 || reply.status != 0 || reply.data.empty())
        return false;
    Json::Value parsed;
    std::string message;
    if (!parseJsonObject(reinterpret_cast<const char*>(reply.data.data()), reply.data.size(), parsed, message)) {
        if (error)
            *error = message;
        return false;
    }
    const Json::Value& root = parsed;
    const Json::Value& type = root["DevType"];
    // DevType may arrive signed or unsigned; only its low byte is kept, and a missing or
    // non-integer value gives 0.
    info.deviceType = type.isUInt64() ? static_cast<uint8_t>(type.asUInt64() & 0xFF)
        : type.isInt64()              ? static_cast<uint8_t>(type.asInt64() & 0xFF)
                                      : 0;
    info.ip = memberText(root, "IP");
    info.mac = memberText(root, "MAC");
    info.firmware = memberText(root, "Firmware");
    info.hardware = memberText(root, "Hardware");
    info.serialNumber = memberText(root, "SN");
    info.cloudSerialNumber = memberText(root, "CloudSN");
    info.name = memberText(root, "DevName");
    // The JSON form carries no IP mode or configuration port, so both are reset rather than left
    // over from an earlier reply.
    info.ipMode = 0;
    info.tcpConfigPort = 0;
    return true;
}

} // namespace lansetup
