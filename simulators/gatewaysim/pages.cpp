/*
 * Builds a classic device's initial configuration pages. initialPages sizes each page from
 * pageLengths with zero bytes. It then writes the table of family defaults, the scenario identity
 * into page 0 and finally the raw scenario patches, so a later step overwrites an earlier one at
 * the same bytes. pageText reads a NUL-terminated text field back out.
 */
#include "pages.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace gatewaysim {

namespace {

// Plausible factory values, so a freshly loaded device shows working settings.
struct DefaultField {
    FamilyKind kind;
    uint8_t page;
    uint16_t offset; // within the page, or within each channel block
    uint8_t size;
    uint32_t value;
    // A per-channel row is written once for every Brixa channel, each time in that channel's
    // block.
    bool perChannel;
    uint32_t channelStep; // added per channel after the first
};

// Each row writes value as a big-endian number of size bytes. Rows for other kinds are skipped.
const DefaultField kDefaults[] = {
    { FamilyKind::Brixa, 0, 51, 1, 4, false, 0 }, // CONN_NUM
    { FamilyKind::Brixa, 0, 52, 2, 80, false, 0 }, // WEB_PORT
    { FamilyKind::Brixa, 0, 0, 1, 1, true, 0 }, // CANn_CAN_ENABLE
    { FamilyKind::Brixa, 0, 2, 2, 4001, true, 1 }, // CANn_WORK_PORT
    { FamilyKind::Brixa, 0, 8, 4, 500000, true, 0 }, // CANn_BAUD
    { FamilyKind::Brixa, 0, 32, 2, 1000, true, 0 }, // CANn_RECIEVE_BUFF
    { FamilyKind::Brixa, 0, 34, 2, 1000, true, 0 }, // CANn_SEND_BUFF
    { FamilyKind::Ra, 0, 36, 2, 80, false, 0 }, // WEB_PORT
    { FamilyKind::Ra, 0, 44, 2, 20108, false, 0 }, // C1_PORT
    { FamilyKind::Ra, 2, 0, 1, 1, false, 0 }, // C1_OP
    { FamilyKind::Ra, 2, 34, 4, 115200, false, 0 }, // C1_BAUD
    { FamilyKind::Ra, 2, 38, 1, 8, false, 0 }, // C1_DATAB
    { FamilyKind::Ra, 2, 39, 1, 1, false, 0 }, // C1_STOPB
    { FamilyKind::Rl, 0, 55, 2, 80, false, 0 }, // WEB_PORT
    { FamilyKind::Rl, 2, 0, 1, 1, false, 0 }, // C1_OP
    { FamilyKind::Rl, 2, 1, 2, 20108, false, 0 }, // C1_PORT
    { FamilyKind::Rl, 2, 10, 4, 115200, false, 0 }, // C1_BAUD
    { FamilyKind::Rl, 2, 14, 1, 8, false, 0 }, // C1_DATAB
    { FamilyKind::Rl, 2, 15, 1, 1, false, 0 }, // C1_STOPB
};

// Big-endian: 4001 in two bytes is 0F A1. A value wider than size loses its high bytes.
void putNumber(std::vector<uint8_t>& page, size_t offset, size_t size, uint32_t value)
{
    for (size_t i = 0; i < size; ++i)
        page[offset + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

void putText(std::vector<uint8_t>& page, size_t offset, size_t length, const std::string& text)
{
    // The whole field is zeroed first. A text as long as the field therefore has no terminating
    // NUL, and a longer one is cut to length.
    std::fill_n(page.begin() + static_cast<long>(offset), length, 0);
    std::memcpy(page.data() + offset, text.data(), std::min(length, text.size()));
}

void putAddress(std::vector<uint8_t>& page, size_t offset, const std::string& ip)
{
    in_addr addr {};
    // An unparsable address leaves the four bytes zero, i.e. 0.0.0.0.
    inet_pton(AF_INET, ip.c_str(), &addr);
    std::memcpy(page.data() + offset, &addr.s_addr, 4); // already in wire order
}

void applyDefaults(const DeviceConfig& d, PageMap& pages)
{
    // Only Brixa devices have channel blocks. For other kinds block is 0 and each row is written
    // once.
    size_t block = d.family->kind == FamilyKind::Brixa ? brixaBlockLength(*d.family, d.firmware) : 0;
    int channels = d.family->kind == FamilyKind::Brixa ? d.family->channels : 1;
    for (const auto& field : kDefaults) {
        if (field.kind != d.family->kind)
            continue;
        for (int c = 0; c < (field.perChannel ? channels : 1); ++c) {
            // Channel c starts at kBrixaHeaderLength + c * block, and the field's offset applies
            // inside that block. CANn_WORK_PORT thus gets 4001 for the first channel, 4002 for the
            // second, and so on.
            size_t offset = field.offset + (field.perChannel ? kBrixaHeaderLength + block * static_cast<size_t>(c) : 0);
            putNumber(
                pages[field.page], offset, field.size, field.value + field.channelStep * static_cast<uint32_t>(c));
        }
    }
}

void applyIdentity(const DeviceConfig& d, std::vector<uint8_t>& page0)
{
    const IdentityLayout& at = identityLayout(d.family->kind);
    putText(page0, at.name, at.nameLen, d.name);
    putText(page0, at.pass, at.passLen, d.password);
    putAddress(page0, at.ip, d.ip);
    putAddress(page0, at.mask, d.netmask);
    putAddress(page0, at.gateway, d.gateway);
    putAddress(page0, at.dns, d.dns);
    // The MAC is copied raw, six bytes in order.
    std::copy(d.mac.begin(), d.mac.end(), page0.begin() + static_cast<long>(at.mac));
    page0[at.ipMode] = d.ipMode;
    // The configuration port is stored big-endian in two bytes, like the other numbers.
    putNumber(page0, at.cmdPort, 2, d.configPort);
}

} // namespace

PageMap initialPages(const DeviceConfig& device)
{
    PageMap pages;
    for (const auto& [number, length] : pageLengths(*device.family, device.firmware))
        pages[number].assign(length, 0);
    // JSON-protocol families have no page lengths, so they get no pages and no defaults.
    if (pages.empty())
        return pages;
    applyDefaults(device, pages);
    applyIdentity(device, pages[0]);
    // Patches come last and may overwrite defaults and identity. completeDevice has checked that
    // each one lies inside its page.
    for (const auto& patch : device.patches)
        std::copy(patch.bytes.begin(), patch.bytes.end(), pages[patch.page].begin() + static_cast<long>(patch.offset));
    return pages;
}

std::string pageText(const std::vector<uint8_t>& page, size_t offset, size_t length)
{
    // strnlen stops at length, so a field without a NUL is read up to its full size.
    const char* start = reinterpret_cast<const char*>(page.data() + offset);
    return std::string(start, strnlen(start, length));
}

} // namespace gatewaysim
