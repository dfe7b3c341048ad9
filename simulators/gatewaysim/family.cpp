/*
 * Holds the fixed table of simulated device families and answers lookups by type number, model or
 * class name. For each kind it supplies the page-0 identity offsets and the page lengths, which
 * depend on the firmware text for the classic gateways and the Ra converters. Firmware bytes and
 * texts convert both ways through one format, and parsing checks its result by formatting it back.
 */
#include "family.h"

#include <cstdio>

namespace gatewaysim {

namespace {

const Family kFamilies[] = {
    { 160, "BRIXA_C_V", "BRIXA-C-V", FamilyKind::Brixa, 1, 0 },
    { 144, "BRIXA_2C_V", "BRIXA-2C-V", FamilyKind::Brixa, 2, 0 },
    { 128, "BRIXA_4C_V", "BRIXA-4C-V", FamilyKind::Brixa, 4, 0 },
    { 136, "BRIXA_8C_V", "BRIXA-8C-V", FamilyKind::Brixa, 8, 0 },
    { 37, "PLX_310_RA", "PLX-310RA", FamilyKind::Ra, 1, 0 },
    { 34, "PLX_310_RL", "PLX-310RL", FamilyKind::Rl, 1, 0 },
    { 51, "PLX_310_RL", "BEEGW-410D-V", FamilyKind::Rl, 1, 0 },
    { 96, "BRIXAFDN", "BRIXAFDN-200V", FamilyKind::Json, 2, 0x55 },
    { 100, "BRIXAWIFI", "BRIXAWIFI", FamilyKind::Json, 2, 0x55 },
    { 106, "BRIXAFDN_400V", "BRIXAFDN-400V", FamilyKind::Json, 4, 0x55 },
    { 112, "BRIXABLUE", "BRIXABLUE", FamilyKind::Json, 2, 0xAA },
};

// The offsets follow IdentityLayout's field order: name, nameLen, pass, passLen, ip, mask,
// gateway, dns, mac, ipMode, cmdPort.
const IdentityLayout kBrixaLayout = { 0, 16, 16, 12, 28, 32, 36, 40, 44, 50, 54 };
const IdentityLayout kRaLayout = { 0, 16, 16, 16, 40, 46, 50, 54, 58, 32, 34 };
const IdentityLayout kRlLayout = { 0, 16, 16, 16, 32, 36, 40, 44, 48, 54, 57 };

} // namespace

const Family* findFamily(int type)
{
    // Returns the first match; every type in the table is distinct, so null means an unknown type.
    for (const auto& f : kFamilies)
        if (f.type == type)
            return &f;
    return nullptr;
}

const Family* findFamilyByName(const std::string& name)
{
    // The class name of type 51 is shared with type 34; the model picks 51.
    for (const auto& f : kFamilies)
        if (name == f.model)
            return &f;
    for (const auto& f : kFamilies)
        if (name == f.className)
            return &f;
    return nullptr;
}

std::string familyNames()
{
    std::string text;
    for (const auto& f : kFamilies)
        text += std::string(text.empty() ? "" : ", ") + f.model + " (" + std::to_string(f.type) + ")";
    return text;
}

const IdentityLayout& identityLayout(FamilyKind kind)
{
    switch (kind) {
    case FamilyKind::Ra: return kRaLayout;
    case FamilyKind::Rl: return kRlLayout;
    // JSON families fall to the classic layout here.
    default: return kBrixaLayout;
    }
}

std::string firmwareText(uint8_t version)
{
    char text[16];
    // Byte 110 gives "V2.10", and 255 gives "V3.55".
    std::snprintf(text, sizeof(text), "V%d.%02d", version / 100 + 1, version % 100);
    return text;
}

bool parseFirmwareText(const std::string& text, uint8_t* version)
{
    int major = 0, minor = 0;
    char tail = 0;
    // A third conversion means there is trailing text, so exactly two fields are required.
    if (std::sscanf(text.c_str(), "V%d.%d%c", &major, &minor, &tail) != 2)
        return false;
    int value = (major - 1) * 100 + minor;
    // Formatting the value again rejects texts such as "V1.5" that parse to the same byte as
    // "V1.05"; "V2.10" gives (2-1)*100+10 = 110.
    if (major < 1 || minor < 0 || minor > 99 || value > 255 || firmwareText(static_cast<uint8_t>(value)) != text)
        return false;
    *version = static_cast<uint8_t>(value);
    return true;
}

size_t brixaBlockLength(const Family& family, const std::string& firmware)
{
    // The timer table came with firmware V1.10; the 8-channel model never has it.
    // Versions compare as texts, byte by byte.
    bool timers = family.channels != 8 && firmware >= "V1.10";
    // A 4-channel model at "V1.12" uses 1112-byte blocks, and at "V1.09" it uses 120-byte blocks.
    return timers ? 1112 : 120;
}

std::map<uint8_t, size_t> pageLengths(const Family& family, const std::string& firmware)
{
    switch (family.kind) {
    case FamilyKind::Brixa:
        // With 4 channels at "V1.12", page 0 is 60 + 4*1112 = 4508 bytes.
        return { { 0,
            kBrixaHeaderLength + static_cast<size_t>(family.channels) * brixaBlockLength(family, firmware) } };
    case FamilyKind::Ra: {
        // Long destination addresses came after V1.19.
        bool longAddresses = firmware > "V1.19";
        return { { 0, 65 }, { 1, longAddresses ? 329u : 153u }, { 2, 335 } };
    }
    case FamilyKind::Rl: return { { 0, 256 }, { 2, 256 } };
    case FamilyKind::Json: break;
    }
    // JSON families get no pages at all.
    return {};
}

} // namespace gatewaysim
