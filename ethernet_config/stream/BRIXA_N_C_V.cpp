/*
 * Describes the configuration page of these CAN gateways as field tables. buildTables lays out one
 * page 0: a 60-byte header, then one block per channel. Each block holds channel rows, six
 * destination entries and, when timerTable() is true, 32 timer entries. adjustLayout sets the flag
 * that switches timer tables on from the firmware text. The write request wraps the stored page
 * bytes in fixed bytes behind frameHeader().
 */
#include "stream/BRIXA_N_C_V.h"

#include <cstdio>
#include <cstring>

namespace lansetup {

namespace {

using K = FieldKind;

// Header offsets are from the page start; the last field ends at byte 57 of the 60-byte header.
const FieldRow kHeader[] = {
    { "NAME", 0, 16, K::Text },
    { "PASS", 16, 12, K::Text },
    { "IP", 28, 4, K::Ipv4 },
    { "MASK", 32, 4, K::Ipv4 },
    { "GATEWAY", 36, 4, K::Ipv4 },
    { "DNS", 40, 4, K::Ipv4 },
    { "MAC", 44, 6, K::Mac },
    { "IP_MODE", 50, 1, K::UInt8 },
    { "CONN_NUM", 51, 1, K::UInt8 },
    { "WEB_PORT", 52, 2, K::UInt16 },
    { "CMD_PORT", 54, 2, K::UInt16 },
    { "CANTCPDISCON", 56, 1, K::UInt8 },
};

// Chooses whether a channel row is kept depending on whether the model has eight channels.
enum class Present { Always, NotEight, Eight };

struct ChannelRow {
    const char* format; // "%d" is the channel
    size_t offset;
    size_t length;
    FieldKind kind;
    Present present;
};

// Offsets are relative to the channel block's start. The Eight rows reuse bytes 18 to 25, which
// the NotEight filter ranges occupy on other models.
const ChannelRow kChannelRows[] = {
    { "CAN%d_CAN_ENABLE", 0, 1, K::UInt8, Present::Always },
    { "CAN%d_TCPWORK_MD", 1, 1, K::UInt8, Present::Always },
    { "CAN%d_WORK_PORT", 2, 2, K::UInt16, Present::Always },
    { "CAN%d_TIMEOUT", 4, 2, K::UInt16, Present::Always },
    { "CAN%d_AT", 6, 2, K::UInt16, Present::Always },
    { "CAN%d_BAUD", 8, 4, K::Int32, Present::Always },
    { "CAN%d_LISTEN_MD", 12, 1, K::UInt8, Present::Always },
    { "CAN%d_PACK", 13, 1, K::UInt8, Present::Always },
    { "CAN%d_PACKTS", 14, 1, K::UInt8, Present::Always },
    { "CAN%d_BUF_CLEAR", 15, 1, K::UInt8, Present::Always },
    { "CAN%d_AF", 16, 2, K::UInt16, Present::Always },
    { "CAN%d_STANDARD_LOW", 18, 2, K::UInt16, Present::NotEight },
    { "CAN%d_STANDARD_TOP", 20, 2, K::UInt16, Present::NotEight },
    { "CAN%d_EXTEND_LOW", 22, 4, K::Int32, Present::NotEight },
    { "CAN%d_EXTEND_TOP", 26, 4, K::Int32, Present::NotEight },
    { "CAN%d_ACC_CODE", 18, 4, K::Int32, Present::Eight },
    { "CAN%d_ACC_MASK", 22, 4, K::Int32, Present::Eight },
    { "CAN%d_NOTIFY_PORT", 30, 2, K::UInt16, Present::Always },
    { "CAN%d_RECIEVE_BUFF", 32, 2, K::UInt16, Present::Always },
    { "CAN%d_SEND_BUFF", 34, 2, K::UInt16, Present::Always },
    { "CAN%d_SENDBUFF_STRATEGY", 36, 1, K::UInt8, Present::Always },
    { "CAN%d_MININTERVAL", 37, 1, K::UInt8, Present::Always },
    { "CAN%d_ROUTE", 38, 2, K::UInt16, Present::Always },
    { "CAN%d_TIMER_TX_COUNT", 51, 1, K::UInt8, Present::NotEight },
    { "CAN%d_TCP_CONN", 52, 1, K::UInt8, Present::Always },
    { "CAN%d_IfFastenPort", 53, 1, K::UInt8, Present::Always },
};

// Rows repeated per entry; "%d %d" are the channel and the entry number.
struct EntryRow {
    const char* format;
    size_t offset;
    size_t length;
    FieldKind kind;
};

constexpr int kDestinations = 6;
constexpr size_t kDestinationStride = 11;
// Destination d lies 11*(d-1) bytes further on. For d=6 the port is at 109, and the end address
// fills 116 to 119, just inside the 120-byte plain block.
const EntryRow kDestinationRows[] = {
    { "CAN%d_DES_PORT%d", 54, 2, K::UInt16 },
    { "CAN%d_MASK%d", 56, 1, K::UInt8 },
    { "CAN%d_DES_START_IP%d", 57, 4, K::Int32 },
    { "CAN%d_DES_END_IP%d", 61, 4, K::Int32 },
};

constexpr int kTimers = 32;
constexpr size_t kTimerStride = 31;
// Timer t lies 31*t bytes further on. For t=31 the data spans 1085 to 1111, ending exactly at the
// block length of 120 + 32*31 = 1112.
const EntryRow kTimerRows[] = {
    { "CAN%d_TIMER_TX%d_INDEX", 120, 1, K::UInt8 },
    { "CAN%d_TIMER_TX%d_ENABLE", 121, 1, K::UInt8 },
    { "CAN%d_TIMER_TX%d_INTERVAL", 122, 2, K::UInt16 },
    { "CAN%d_TIMER_TX%d_CANOBJ", 124, 27, K::HexBytes },
};

constexpr size_t kHeaderLength = 60;
constexpr size_t kPlainBlockLength = 120;
constexpr size_t kTimerBlockLength = kPlainBlockLength + kTimers * kTimerStride;
const char kTimerFirmware[] = "V1.10";

// Both numbers are always passed; formats with one %d ignore the second. Names are cut to 63
// characters.
std::string nameOf(const char* format, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

} // namespace

BRIXA_N_C_V::BRIXA_N_C_V(uint8_t typeCode, int channels)
    : StreamConfigDevice(typeCode)
    , m_channels(channels)
{
    rebuildTables();
}

void BRIXA_N_C_V::addChannelBlock(PageLayout& layout, int channel, size_t start) const
{
    bool eight = m_channels == 8;
    for (const auto& row : kChannelRows) {
        if ((row.present == Present::NotEight && eight) || (row.present == Present::Eight && !eight))
            continue;
        // Channels count from 1; for channel 2, CAN2_BAUD lies at start + 8.
        layout.addField(nameOf(row.format, channel), 0, start + row.offset, row.length, row.kind);
    }
    for (int d = 1; d <= kDestinations; ++d)
        for (const auto& row : kDestinationRows)
            layout.addField(nameOf(row.format, channel, d), 0, start + row.offset + kDestinationStride * (d - 1),
                row.length, row.kind);
    // Timer rows exist only when the model is not eight-channel and the firmware flag is set.
    if (!timerTable())
        return;
    // Timers are numbered from 0, destinations from 1: CAN1_TIMER_TX0_INDEX, but CAN1_DES_PORT1.
    for (int t = 0; t < kTimers; ++t)
        for (const auto& row : kTimerRows)
            layout.addField(
                nameOf(row.format, channel, t), 0, start + row.offset + kTimerStride * t, row.length, row.kind);
}

void BRIXA_N_C_V::buildTables(PageLayout& layout) const
{
    size_t block = timerTable() ? kTimerBlockLength : kPlainBlockLength;
    // Four channels give 60 + 4*120 = 540 bytes, or 60 + 4*1112 = 4508 with timer tables.
    layout.addPage(0, kHeaderLength + block * m_channels);
    layout.addRows(0, kHeader);
    for (int channel = 1; channel <= m_channels; ++channel)
        addChannelBlock(layout, channel, kHeaderLength + block * (channel - 1));
}

bool BRIXA_N_C_V::adjustLayout(const std::string& firmware)
{
    // strcmp compares byte by byte: "V1.10" and "V1.11" set the flag, "V1.09" does not.
    bool flag = std::strcmp(firmware.c_str(), kTimerFirmware) >= 0;
    // The return value reports whether the flag changed. Because layoutKey() includes the flag, a
    // change means a different layout.
    bool changed = flag != m_layoutFlag;
    m_layoutFlag = flag;
    return changed;
}

std::vector<uint8_t> BRIXA_N_C_V::buildWriteRequest(uint8_t page) const
{
    auto it = m_pages.find(page);
    // Only page 0 exists. An empty vector is returned when no bytes are stored for it.
    if (page != 0 || it == m_pages.end())
        return {};
    auto frame = frameHeader();
    // Fixed bytes go before the page data and fixed bytes after it; the same six bytes identify
    // the reply in writtenPage.
    frame.insert(frame.end(), { 0xA1, 0xFE, 0x01, 0x03, 0x00, 0x00 });
    frame.insert(frame.end(), it->second.begin(), it->second.end());
    frame.insert(frame.end(), { 0x00, 0xFF });
    return frame;
}

std::vector<uint8_t> BRIXA_N_C_V::buildFactoryResetRequest() const
{
    // Uses the base class's macResetRequest.
    return macResetRequest();
}

std::optional<std::pair<uint8_t, size_t>> BRIXA_N_C_V::writtenPage(const uint8_t* frame, size_t length) const
{
    static const uint8_t kWriteMarker[] = { 0xA1, 0xFE, 0x01, 0x03, 0x00, 0x00 };
    // A reply of at least 16 bytes carrying the marker at offset 10 is taken as page 0 written,
    // with 16 bytes consumed.
    if (length >= 16 && std::memcmp(frame + 10, kWriteMarker, sizeof(kWriteMarker)) == 0)
        return std::make_pair(uint8_t { 0 }, size_t { 16 });
    return std::nullopt;
}

} // namespace lansetup
