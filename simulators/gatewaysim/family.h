#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace gatewaysim {

// How a family is configured: the classic CAN-Ethernet gateways, the two
// serial-Ethernet converter kinds (pages over UDP), or a JSON-protocol family
// of which only the search answer is played.
enum class FamilyKind { Brixa, Ra, Rl, Json };

struct Family {
    uint8_t type;
    const char* className;
    const char* model;
    FamilyKind kind;
    int channels; // CAN channels of the classic gateways
    uint8_t jsonLead; // lead byte of the JSON frames
};

const Family* findFamily(int type);
// Accepts the class name ("PLX_310_RL") or the listed model ("PLX-310RL").
const Family* findFamilyByName(const std::string& name);
std::string familyNames();

inline bool isConverter(const Family& f)
{
    return f.kind == FamilyKind::Ra || f.kind == FamilyKind::Rl;
}

// Where page 0 keeps the identity of a device.
struct IdentityLayout {
    size_t name, nameLen, pass, passLen, ip, mask, gateway, dns, mac, ipMode, cmdPort;
};
const IdentityLayout& identityLayout(FamilyKind kind);

// "V%d.%02d" from the firmware byte of the search answer; byte from text.
std::string firmwareText(uint8_t version);
bool parseFirmwareText(const std::string& text, uint8_t* version);

// Page number -> page length for a device of this family running this firmware.
std::map<uint8_t, size_t> pageLengths(const Family& family, const std::string& firmware);

// Block length of one CAN channel in page 0 of the classic gateways.
size_t brixaBlockLength(const Family& family, const std::string& firmware);
constexpr size_t kBrixaHeaderLength = 60;

} // namespace gatewaysim
