/*
 * Describes the PLX_310_RA converter's three configuration pages as field tables and builds its
 * request frames. Page 1 has two layouts, and adjustLayout picks one from the firmware text; the
 * base class rebuilds the tables when that choice changes. Write requests carry the whole page
 * buffer after a fixed header. writtenPage recognises that same form, so the password bytes inside
 * it can be masked in logs.
 */
#include "stream/PLX_310_RA.h"

#include "api/Logger.h"
#include "api/ResultCode.h"

#include <cstring>

namespace lansetup {

namespace {

using K = FieldKind;

// Each row gives name, byte offset, length and kind; SPEED_MODE at 64 with length 1 ends at 65,
// which is kPage0Length.
const FieldRow kPage0[] = {
    { "NAME", 0, 16, K::Text },
    { "PASS", 16, 16, K::Text },
    { "IP_MODE", 32, 1, K::UInt8 },
    { "NET_CFG_SWITCH", 33, 1, K::UInt8 },
    { "CMD_PORT", 34, 2, K::UInt16 },
    { "WEB_PORT", 36, 2, K::UInt16 },
    { "IOSTASETTOE", 38, 2, K::UInt16 },
    { "IP", 40, 4, K::Ipv4 },
    { "C1_PORT", 44, 2, K::UInt16 },
    { "MASK", 46, 4, K::Ipv4 },
    { "GATEWAY", 50, 4, K::Ipv4 },
    { "DNS", 54, 4, K::Ipv4 },
    { "MAC", 58, 6, K::Mac },
    { "SPEED_MODE", 64, 1, K::UInt8 },
};

// Bytes 41 to 43 belong to no row and keep whatever the last read returned, since pages are
// written back whole; C1_HTTPD_CLIENT_HEADER ends at 155 + 180 = 335, kPage2Length.
const FieldRow kPage2[] = {
    { "C1_OP", 0, 1, K::UInt8 },
    { "C1_LINK_P", 1, 1, K::UInt8 },
    { "C1_LINK_NUM", 2, 1, K::UInt8 },
    { "C1_TCP_TURBO", 3, 1, K::UInt8 },
    { "C1_BUF_CLS", 4, 1, K::UInt8 },
    { "C1_LINK_S", 5, 1, K::UInt8 },
    { "C1_TCP_CLS", 6, 1, K::UInt8 },
    { "C1_DB_SWITCH", 7, 1, K::UInt8 },
    { "C1_DB_IP", 8, 4, K::Ipv4 },
    { "C1_DB_PORT", 12, 2, K::UInt16 },
    { "C1_TCPAT", 14, 2, K::UInt16 },
    { "C1_IT", 16, 2, K::UInt16 },
    { "C1_CNN_SEND", 18, 16, K::Text },
    { "C1_BAUD", 34, 4, K::Int32 },
    { "C1_DATAB", 38, 1, K::UInt8 },
    { "C1_STOPB", 39, 1, K::UInt8 },
    { "C1_PARITY", 40, 1, K::UInt8 },
    { "C1_SER_T", 44, 2, K::UInt16 },
    { "C1_SER_LEN", 46, 2, K::UInt16 },
    { "C1_LINK_C", 48, 1, K::UInt8 },
    { "C1_MODBUS_SWITCH", 49, 1, K::UInt8 },
    { "C1_MODBUS_POLL", 50, 1, K::UInt8 },
    { "C1_MODBUS_POLL_TIMEOUT", 51, 2, K::UInt16 },
    { "C1_HTTPD_OPTION", 53, 1, K::UInt8 },
    { "C1_TRIP_HEADER", 54, 1, K::UInt8 },
    { "C1_HTTPD_URL", 55, 100, K::Text },
    { "C1_HTTPD_CLIENT_HEADER", 155, 180, K::Text },
};

constexpr size_t kPage0Length = 65;
constexpr size_t kPage2Length = 335;
constexpr int kFilters = 8;
constexpr int kDestinations = 4;

// Page 1 in its two layouts: long (64-byte) or short (20-byte) destination addresses.
struct FilterPageLayout {
    size_t pageLength;
    size_t addressLength;
    // Destination 1 sits at a fixed offset, and each later one follows at this stride: the address
    // length plus its two port bytes.
    size_t destinationStride; // from destination 2 on
    size_t filterEnableOffset;
};

// Long form traced: ports at 64, 130, 196 and 262, and the fourth address fills 264 to 327, so
// FILTER_ENABLE lands at 328 in a 329-byte page.
constexpr FilterPageLayout kLongAddresses = { 329, 64, 66, 328 };
// Short form traced: ports at 64, 86, 108 and 130, and the fourth address ends at 152, so
// FILTER_ENABLE is at 152 in a 153-byte page.
constexpr FilterPageLayout kShortAddresses = { 153, 20, 22, 152 };
const char kLongAddressFirmware[] = "V1.19";

// Channel 1, destination `number`.
std::string destinationName(const char* prefix, int number)
{
    return std::string("C1_") + prefix + std::to_string(number);
}

} // namespace

PLX_310_RA::PLX_310_RA(uint8_t typeCode)
    : StreamConfigDevice(typeCode)
{
    rebuildTables();
}

void PLX_310_RA::addFilterPage(PageLayout& layout) const
{
    const FilterPageLayout& filter = m_layoutFlag ? kLongAddresses : kShortAddresses;
    layout.addPage(1, filter.pageLength);
    for (int f = 1; f <= kFilters; ++f) {
        // Eight IP/mask pairs of 4 bytes each fill bytes 0 to 63; filter 8 has its IP at 56 and
        // its mask at 60, just before the first destination port.
        layout.addField("FILTER" + std::to_string(f) + "_IP", 1, 8 * (f - 1), 4, K::Ipv4);
        layout.addField("FILTER" + std::to_string(f) + "_MASK", 1, 8 * (f - 1) + 4, 4, K::Ipv4);
    }
    for (int k = 1; k <= kDestinations; ++k) {
        size_t portOffset = k == 1 ? 64 : 64 + filter.addressLength + 2 + filter.destinationStride * (k - 2);
        layout.addField(destinationName("DST_PORT", k), 1, portOffset, 2, K::UInt16);
        layout.addField(destinationName("DST_IP", k), 1, portOffset + 2, filter.addressLength, K::Text);
    }
    layout.addField("FILTER_ENABLE", 1, filter.filterEnableOffset, 1, K::UInt8);
}

void PLX_310_RA::buildTables(PageLayout& layout) const
{
    layout.addPage(0, kPage0Length);
    layout.addRows(0, kPage0);
    addFilterPage(layout);
    layout.addPage(2, kPage2Length);
    layout.addRows(2, kPage2);
}

bool PLX_310_RA::adjustLayout(const std::string& firmware)
{
    // This is a plain character comparison: V1.19 itself keeps the short layout, while V1.20 sorts
    // after it and selects the long one.
    bool flag = std::strcmp(firmware.c_str(), kLongAddressFirmware) > 0;
    bool changed = flag != m_layoutFlag;
    m_layoutFlag = flag;
    return changed;
}

std::vector<uint8_t> PLX_310_RA::shortCommand(uint8_t code) const
{
    auto frame = frameHeader();
    // After the 10-byte header come three fixed bytes, the command code and the 00 FF trailer.
    frame.insert(frame.end(), { 0xA1, 0x14, 0x00, code, 0x00, 0xFF });
    return frame;
}

std::vector<uint8_t> PLX_310_RA::buildWriteRequest(uint8_t page) const
{
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return {};
    auto frame = frameHeader();
    // The fourth byte here is the marker writtenPage looks for; the page number lands at frame
    // index 14 and the page data starts at 15.
    frame.insert(frame.end(), { 0xA1, 0x14, 0x00, 0x06, page });
    frame.insert(frame.end(), it->second.begin(), it->second.end());
    frame.insert(frame.end(), { 0x00, 0xFF });
    return frame;
}

std::vector<uint8_t> PLX_310_RA::buildFactoryResetRequest() const
{
    return shortCommand(0x04);
}

std::optional<std::pair<uint8_t, size_t>> PLX_310_RA::writtenPage(const uint8_t* frame, size_t length) const
{
    static const uint8_t kWriteMarker[] = { 0xA1, 0x14, 0x00, 0x06 };
    // The header is 4 magic bytes plus 6 MAC bytes, so the marker starts at index 10; the length
    // check makes sure the page byte at 14 exists.
    if (length >= 15 && std::memcmp(frame + 10, kWriteMarker, sizeof(kWriteMarker)) == 0)
        return std::make_pair(frame[14], size_t { 15 });
    return std::nullopt;
}

int PLX_310_RA::enterUpgradeMode(const char*)
{
    Logger::info("[Upgrade] Send start upgrade command... \n");
    // The password is not used; a failed send returns lastError(), the code the failing
    // sendRequest left.
    return sendRequest(shortCommand(0x05)) ? kSuccess : lastError();
}

void PLX_310_RA::logReplyError(const std::string& lastReply) const
{
    Logger::info("[Upgrade] Device reply error! %s\n", lastReply.c_str());
}

} // namespace lansetup
