/*
 * Checks the byte pages and field descriptors that the stream devices named in the cases build for
 * their firmware. withFirmware creates a device by type, gives it a search result that carries the
 * firmware text, and only then calls applyFirmwareLayout, so the layout is chosen from that text.
 * The parameterised suite compares page sizes and descriptor counts per type and firmware. The
 * spot checks pin single fields to page, offset, length and kind, and expectConsistent requires
 * every descriptor to fit inside its page and every name to be unique. A device that never saw a
 * search reply is expected to start with the larger layout.
 */
#include "device/DeviceFactory.h"
#include "stream/BRIXA_N_C_V.h"
#include "stream/PLX_310_RA.h"
#include "stream/PLX_310_RL.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace lansetup;

namespace {

// Every descriptor lies inside its page and every name is unique.
void expectConsistent(const StreamConfigDevice& device)
{
    std::set<std::string> names;
    for (const auto& field : device.descriptors()) {
        // ASSERT returns from this helper when the page is missing, so the at() call on the next
        // line never runs for an unknown page.
        ASSERT_TRUE(device.pages().count(field.page)) << field.name;
        // A field may end exactly on the last byte. For example, CAN1_TIMER_TX31_CANOBJ ends at
        // 124 + 31 × 31 + 27 = 1112, which is the end of its channel block.
        EXPECT_LE(field.offset + field.length, device.pages().at(field.page).size()) << field.name;
        // set::insert reports false in .second when the name is already there, and that marks a
        // duplicate.
        EXPECT_TRUE(names.insert(field.name).second) << "duplicate " << field.name;
    }
}

// This is a linear search. The pointer refers into descriptors() and stays valid only while the
// device and its layout stay as they are. A null result is what the absence checks below rely on.
const FieldDescriptor* findField(const StreamConfigDevice& device, const std::string& name)
{
    for (const auto& field : device.descriptors())
        if (field.name == name)
            return &field;
    return nullptr;
}

// A found device with the layout of its firmware.
std::unique_ptr<StreamConfigDevice> withFirmware(int type, const char* firmware)
{
    auto device = CreateDevice(type);
    SearchInfo info;
    info.deviceType = static_cast<uint8_t>(type);
    info.ip = "127.0.3.250";
    info.firmware = firmware;
    device->ApplySearchInfo(info);
    // Ownership moves from CreateDevice's pointer to the returned one. Every type passed in must
    // therefore create a StreamConfigDevice.
    auto* stream = dynamic_cast<StreamConfigDevice*>(device.release());
    // This runs after ApplySearchInfo so that the layout sees the firmware text set above.
    stream->applyFirmwareLayout();
    return std::unique_ptr<StreamConfigDevice>(stream);
}

struct LayoutCase {
    int type;
    const char* firmware;
    // Keyed by page number. Comparing whole maps means an extra or missing page fails the test,
    // not only a wrong size.
    std::map<uint8_t, size_t> pageLengths;
    size_t descriptorCount;
};

class PageLayout : public testing::TestWithParam<LayoutCase> { };

TEST_P(PageLayout, PageLengthsFollowFamilyAndFirmware)
{
    const auto& c = GetParam();
    auto device = withFirmware(c.type, c.firmware);
    std::map<uint8_t, size_t> lengths;
    for (const auto& [page, bytes] : device->pages())
        lengths[page] = bytes.size();
    EXPECT_EQ(lengths, c.pageLengths);
    // For type 144 on V1.10 the count is 12 + 2 × (24 + 24 + 128) = 364. Type 136 has no timer
    // rows and 21 + 24 = 45 rows per channel, giving 12 + 8 × 45 = 372.
    EXPECT_EQ(device->descriptors().size(), c.descriptorCount);
    expectConsistent(*device);
}

// Descriptor counts: BRIXA header 12, per channel 24 rows (21 on the 8-channel
// model) + 24 destination rows (+128 timer rows); RA 14 + 25 + 27; RL 31 + 29.
INSTANTIATE_TEST_SUITE_P(Families, PageLayout,
    testing::Values(LayoutCase { 160, "V1.10", { { 0, 1172 } }, 12 + 176 },
        LayoutCase { 160, "V1.09", { { 0, 180 } }, 12 + 48 },
        LayoutCase { 144, "V1.10", { { 0, 2284 } }, 12 + 2 * 176 },
        LayoutCase { 144, "V1.09", { { 0, 300 } }, 12 + 2 * 48 },
        LayoutCase { 128, "V2.00", { { 0, 4508 } }, 12 + 4 * 176 },
        LayoutCase { 128, "V1.00", { { 0, 540 } }, 12 + 4 * 48 },
        LayoutCase { 136, "V1.10", { { 0, 1020 } }, 12 + 8 * 45 },
        LayoutCase { 37, "V1.20", { { 0, 65 }, { 1, 329 }, { 2, 335 } }, 14 + 25 + 27 },
        LayoutCase { 37, "V1.19", { { 0, 65 }, { 1, 153 }, { 2, 335 } }, 14 + 25 + 27 },
        LayoutCase { 34, "V1.05", { { 0, 256 }, { 2, 256 } }, 31 + 29 },
        LayoutCase { 51, "V9.99", { { 0, 256 }, { 2, 256 } }, 31 + 29 }));

struct FieldCase {
    int type;
    const char* firmware;
    const char* name;
    uint8_t page;
    size_t offset;
    size_t length;
    FieldKind kind;
};

TEST(PageTables, SpotChecks)
{
    // Offsets are written as a 60-byte header, plus earlier channel blocks, plus a position inside
    // the block. Blocks are 1112 bytes on the newer firmware (60 + 2 × 1112 = 2284) and 120 bytes
    // on the older (60 + 2 × 120 = 300). CAN2_DES_END_IP6 ends at 296 + 4 = 300, the end of its
    // page.
    const FieldCase cases[] = {
        { 144, "V1.10", "CAN2_CAN_ENABLE", 0, 60 + 1112, 1, FieldKind::UInt8 },
        { 144, "V1.10", "CAN1_TIMER_TX31_CANOBJ", 0, 60 + 124 + 31 * 31, 27, FieldKind::HexBytes },
        { 144, "V1.09", "CAN2_DES_END_IP6", 0, 60 + 120 + 61 + 55, 4, FieldKind::Int32 },
        { 136, "V1.10", "CAN8_ACC_MASK", 0, 60 + 7 * 120 + 22, 4, FieldKind::Int32 },
        { 37, "V1.20", "C1_DST_IP4", 1, 264, 64, FieldKind::Text },
        { 37, "V1.19", "C1_DST_PORT3", 1, 108, 2, FieldKind::UInt16 },
        { 37, "V1.19", "FILTER_ENABLE", 1, 152, 1, FieldKind::UInt8 },
        { 37, "V1.20", "C1_HTTPD_CLIENT_HEADER", 2, 155, 180, FieldKind::Text },
        { 34, "V1.05", "PPPOE_PWD", 0, 176, 32, FieldKind::Text },
        { 34, "V1.05", "FILTER8_MASK", 0, 124, 4, FieldKind::Ipv4 },
        { 51, "V1.05", "C1_DST_IP4", 2, 216, 40, FieldKind::Text },
    };
    for (const auto& c : cases) {
        auto device = withFirmware(c.type, c.firmware);
        const auto* field = findField(*device, c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->page, c.page) << c.name;
        EXPECT_EQ(field->offset, c.offset) << c.name;
        EXPECT_EQ(field->length, c.length) << c.name;
        EXPECT_EQ(field->kind, c.kind) << c.name;
    }
    // The older firmware layout has no timer rows, so no timer field exists.
    auto old = withFirmware(160, "V1.09");
    EXPECT_EQ(findField(*old, "CAN1_TIMER_TX0_INDEX"), nullptr);
    // Type 34 builds no rows with these names.
    auto rl = withFirmware(34, "V1.05");
    for (const char* absent : { "C1_DB_SWITCH", "C1_DB_IP", "C1_DB_PORT" })
        EXPECT_EQ(findField(*rl, absent), nullptr) << absent;
}

TEST(PageTables, NewDevicesUseTheLargerLayout)
{
    // No search info is applied here. The page sizes must match the V1.10 case for type 160 and
    // the V1.20 case for type 37. The static_cast assumes both types create a StreamConfigDevice.
    auto brixa = CreateDevice(160);
    EXPECT_EQ(static_cast<StreamConfigDevice&>(*brixa).pages().at(0).size(), 1172u);
    auto ra = CreateDevice(37);
    EXPECT_EQ(static_cast<StreamConfigDevice&>(*ra).pages().at(1).size(), 329u);
}

} // namespace
