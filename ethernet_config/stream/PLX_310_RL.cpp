/*
 * Describes the PLX_310_RL converter's two 256-byte configuration pages and builds its write
 * requests, which carry an explicit length; it also overrides factory reset and upgrade entry.
 * Factory reset swaps in a UDP link on port 8810. Upgrade entry asks the AT service on the TCP
 * configuration port to switch to the bootloader, unless that port is 0.
 */
#include "stream/PLX_310_RL.h"

#include "api/Logger.h"
#include "api/ResultCode.h"
#include "stream/AtSession.h"

#include <cstring>

namespace lansetup {

namespace {

using K = FieldKind;

const FieldRow kPage0Head[] = {
    { "NAME", 0, 16, K::Text },
    { "PASS", 16, 16, K::Text },
    { "IP", 32, 4, K::Ipv4 },
    { "MASK", 36, 4, K::Ipv4 },
    { "GATEWAY", 40, 4, K::Ipv4 },
    { "DNS", 44, 4, K::Ipv4 },
    { "MAC", 48, 6, K::Mac },
    { "IP_MODE", 54, 1, K::UInt8 },
    { "WEB_PORT", 55, 2, K::UInt16 },
    { "CMD_PORT", 57, 2, K::UInt16 },
    { "FILTER_ENABLE", 59, 1, K::UInt8 },
};

const FieldRow kPage0Tail[] = {
    { "PPPOE_USERNAME", 144, 32, K::Text },
    { "PPPOE_PWD", 176, 32, K::Text },
    { "PPPOE_ENABLE", 208, 1, K::UInt8 },
    { "PPPOE_IP", 209, 4, K::Ipv4 },
};

const FieldRow kPage2[] = {
    { "C1_OP", 0, 1, K::UInt8 },
    { "C1_PORT", 1, 2, K::UInt16 },
    { "C1_IT", 3, 2, K::UInt16 },
    { "C1_TCPAT", 5, 2, K::UInt16 },
    { "C1_ENABLEST", 7, 1, K::UInt8 },
    { "C1_D1", 8, 1, K::UInt8 },
    { "C1_D2", 9, 1, K::UInt8 },
    { "C1_BAUD", 10, 4, K::Int32 },
    { "C1_DATAB", 14, 1, K::UInt8 },
    { "C1_STOPB", 15, 1, K::UInt8 },
    { "C1_PARITY", 16, 1, K::UInt8 },
    { "C1_SER_C", 17, 1, K::UInt8 },
    { "C1_SER_LEN", 18, 2, K::UInt16 },
    { "C1_SER_T", 20, 2, K::UInt16 },
    { "C1_BUF_CLS", 22, 1, K::UInt8 },
    { "C1_TCP_TURBO", 23, 1, K::UInt8 },
    { "C1_TCP_CLS", 24, 1, K::UInt8 },
    { "C1_LINK_NUM", 25, 1, K::UInt8 },
    { "C1_LINK_P", 26, 1, K::UInt8 },
    { "C1_LINK_S", 27, 1, K::UInt8 },
    { "C1_LINK_C", 28, 1, K::UInt8 },
};

constexpr size_t kPageLength = 256;
constexpr int kFilters = 8;
constexpr int kDestinations = 4;

} // namespace

PLX_310_RL::PLX_310_RL(uint8_t typeCode)
    : StreamConfigDevice(typeCode)
{
    rebuildTables();
}

void PLX_310_RL::buildTables(PageLayout& layout) const
{
    layout.addPage(0, kPageLength);
    layout.addRows(0, kPage0Head);
    for (int f = 1; f <= kFilters; ++f) {
        // Filter pairs take bytes 64 to 127: filter 1 at 64 and 68, filter 8 at 120 and 124.
        layout.addField("FILTER" + std::to_string(f) + "_IP", 0, 64 + 8 * (f - 1), 4, K::Ipv4);
        layout.addField("FILTER" + std::to_string(f) + "_MASK", 0, 68 + 8 * (f - 1), 4, K::Ipv4);
    }
    layout.addRows(0, kPage0Tail);
    layout.addPage(2, kPageLength);
    layout.addRows(2, kPage2);
    for (int k = 1; k <= kDestinations; ++k)
        layout.addField("C1_DST_PORT" + std::to_string(k), 2, 32 + 2 * (k - 1), 2, K::UInt16);
    for (int k = 1; k <= kDestinations; ++k)
        layout.addField("C1_DST_IP" + std::to_string(k), 2, 96 + 40 * (k - 1), 40, K::Text);
}

std::vector<uint8_t> PLX_310_RL::buildWriteRequest(uint8_t page) const
{
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return {};
    const auto& data = it->second;
    auto frame = frameHeader();
    // The two length bytes go high byte first, so a 256-byte page gives 01 00; the page number
    // lands at index 14 and a zero at 15, the bytes writtenPage checks.
    frame.insert(frame.end(),
        { 0xA1, 0xFE, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size()), page, 0x00 });
    frame.insert(frame.end(), data.begin(), data.end());
    frame.insert(frame.end(), { 0x00, 0xFF });
    return frame;
}

std::vector<uint8_t> PLX_310_RL::buildFactoryResetRequest() const
{
    return macResetRequest();
}

std::optional<std::pair<uint8_t, size_t>> PLX_310_RL::writtenPage(const uint8_t* frame, size_t length) const
{
    // Page data in a write request starts at 16 here, one byte later than in read replies, so
    // masking uses offset 16.
    if (length >= 16 && frame[10] == 0xA1 && frame[11] == 0xFE && frame[15] == 0x00)
        return std::make_pair(frame[14], size_t { 16 });
    return std::nullopt;
}

bool PLX_310_RL::FactoryReset(const char* password)
{
    // A device without a link (added by hand) has no address to reach; it must
    // not gain a link by this call.
    if (!IsConnected()) {
        clearStop();
        return fail(kNotConnected);
    }
    // The reset frame goes over a UDP link on port 8810; the base FactoryReset then checks the
    // password and sends the MAC-addressed frame.
    adoptLink(makeUdpLink(kFactoryResetPort));
    bool ok = StreamConfigDevice::FactoryReset(password);
    // This runs whatever the reset returned, before that result is passed back.
    deferLink(kConfigPort);
    return ok;
}

int PLX_310_RL::enterUpgradeMode(const char* password)
{
    // Port 0: the converter already waits for firmware.
    if (m_identity.tcpConfigPort == 0)
        return kSuccess;
    Logger::info("[Upgrade] Enter bootloader mode ... \n");
    AtSession session(m_identity.ip, m_identity.tcpConfigPort, &m_stop);
    int code = session.enterBootloader(password);
    if (code != kSuccess) {
        Logger::info("[Upgrade] Enter bootloader mode failed! \n");
        // A stop keeps its own code; any other AT failure is reported as a communication error.
        return code == kStopped ? kStopped : kCommunicationError;
    }
    // Gives the bootloader 1000 ms before the upload connects; a stop during the wait yields
    // kStopped.
    return pause(kBootloaderSettleMs) ? kSuccess : kStopped;
}

} // namespace lansetup
