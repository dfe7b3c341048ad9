// Map tables. In names "%d" stands for the item numbers counted from 1 (the outer
// item first); in paths {n} and {m} stand for the outer and inner item counted
// from 0. Every row of a segment repeats for one inner item before the next
// starts, and every segment of a block for one outer item.
#include "canfd/FamilyMaps.h"

#include <vector>

namespace lansetup {

namespace {

using Kind = PropertyMapEntry::Kind;
// Short names for the three value kinds, so that each table row fits on one line.
constexpr Kind I = PropertyMapEntry::Integer;
constexpr Kind T = PropertyMapEntry::Text;
constexpr Kind IA = PropertyMapEntry::IntegerArray;

// One template row, copied once per outer and inner item with its numbers filled in. defaultValue,
// empty unless given, goes unchanged into every copy.
struct Row {
    std::string name;
    std::string path;
    Kind kind;
    std::string defaultValue = {};
};

struct Segment {
    int items; // 0: the rows once, without an inner number
    std::vector<Row> rows;
};

struct Block {
    int items; // 0: once, without an outer number
    std::vector<Segment> segments;
};

// Replaces every occurrence and resumes after the inserted text, so that text is never rescanned:
// replaceAll("CAN{n}", "{n}", "1") gives "CAN1".
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// Fills the first %d with the first number, then the next %d with the next, so the outer number
// must come first. Surplus numbers are ignored and surplus %d stay as they are.
std::string numbered(std::string text, const std::vector<int>& numbers)
{
    for (int number : numbers) {
        size_t pos = text.find("%d");
        if (pos == std::string::npos)
            break;
        text.replace(pos, 2, std::to_string(number));
    }
    return text;
}

// Builds the flat map in table order: block by block, outer item by outer item, segment by
// segment, inner item by inner item, and row by row.
PropertyMap expand(const std::vector<Block>& blocks)
{
    PropertyMap map;
    for (const auto& block : blocks) {
        // With items 0 the loop runs once with outer 0, which adds no number to the name;
        // otherwise it runs from 1 to items.
        for (int outer = block.items ? 1 : 0; outer <= block.items; ++outer) {
            for (const auto& segment : block.segments) {
                for (int inner = segment.items ? 1 : 0; inner <= segment.items; ++inner) {
                    // numbers holds only the non-zero counters, so a row in an unnumbered block
                    // but a numbered segment, such as RULE%d_START, gets the inner number in its
                    // single %d.
                    std::vector<int> numbers;
                    if (outer)
                        numbers.push_back(outer);
                    if (inner)
                        numbers.push_back(inner);
                    for (const auto& row : segment.rows) {
                        // Paths use zero-based numbers: outer 2 and inner 3 turn
                        // CAN%d_FILTER%d_ENABLE into CAN2_FILTER3_ENABLE with the path
                        // CAN.CAN1.Filter.Table.Filter2.Enable. A counter of 0 would put -1 into a
                        // path, but no row in these tables has a placeholder for an unnumbered
                        // counter.
                        std::string path = replaceAll(row.path, "{n}", std::to_string(outer - 1));
                        path = replaceAll(path, "{m}", std::to_string(inner - 1));
                        // Each expanded row becomes one entry, so a segment adds items times rows
                        // entries per outer item; for example, kPeriodicMessages adds 32 × 6 = 192
                        // for every channel.
                        map.push_back({ numbered(row.name, numbers), path, row.kind, row.defaultValue });
                    }
                }
            }
        }
    }
    return map;
}

// Name and password rows shared by the 2-channel, 4-channel and Wi-Fi tables; the Bluetooth table
// keeps them inside its own identity segment.
const Segment kNameAndPassword { 0, { { "NAME", "DevName", T }, { "PASS", "NewPassword", T } } };

// Channel rows of the 2- and 4-channel gateways, "CAN%d_CAN_ENABLE" to "CAN%d_USE_RESI".
const std::vector<Row> kChannelTiming = {
    { "CAN%d_CAN_ENABLE", "CAN.CAN{n}.Enable", I },
    { "CAN%d_CAN_TYPE", "CAN.CAN{n}.Type", I },
    { "CAN%d_LISTEN_MD", "CAN.CAN{n}.Mode", I },
    { "CAN%d_CLOCK", "CAN.CAN{n}.Clk", I },
    { "CAN%d_NBAUD_TSEG1", "CAN.CAN{n}.NominalBaud.TSEG1", I },
    { "CAN%d_NBAUD_TSEG2", "CAN.CAN{n}.NominalBaud.TSEG2", I },
    { "CAN%d_NBAUD_SJW", "CAN.CAN{n}.NominalBaud.SJW", I },
    { "CAN%d_NBAUD_BRP", "CAN.CAN{n}.NominalBaud.BRP", I },
    { "CAN%d_DBAUD_TSEG1", "CAN.CAN{n}.DataBaud.TSEG1", I },
    { "CAN%d_DBAUD_TSEG2", "CAN.CAN{n}.DataBaud.TSEG2", I },
    { "CAN%d_DBAUD_SJW", "CAN.CAN{n}.DataBaud.SJW", I },
    { "CAN%d_DBAUD_BRP", "CAN.CAN{n}.DataBaud.BRP", I },
    { "CAN%d_USE_RESI", "CAN.CAN{n}.UseRes", I },
};

// One switch per channel, placed in front of its 32 periodic messages.
const Segment kPeriodicSendSwitch { 0, { { "CAN%d_PSEND_ENABLE", "CAN.CAN{n}.PSend.Enable", I } } };

const Segment kPeriodicMessages { 32,
    {
        { "CAN%d_PSEND%d_ENABLE", "CAN.CAN{n}.PSend.Table.Msg{m}.Enable", I },
        { "CAN%d_PSEND%d_PERIOD", "CAN.CAN{n}.PSend.Table.Msg{m}.Period", I },
        { "CAN%d_PSEND%d_COUNT", "CAN.CAN{n}.PSend.Table.Msg{m}.Cnt", I },
        { "CAN%d_PSEND%d_MSGID", "CAN.CAN{n}.PSend.Table.Msg{m}.MsgID", I },
        { "CAN%d_PSEND%d_MSGFLAG", "CAN.CAN{n}.PSend.Table.Msg{m}.MsgFlag", I },
        { "CAN%d_PSEND%d_MSGDATA", "CAN.CAN{n}.PSend.Table.Msg{m}.MsgData", IA },
    } };

// Send pacing, buffer and bus-ratio rows, one set per channel, placed after the periodic messages.
const Segment kSendSettings { 0,
    {
        { "CAN%d_MININTERVAL", "CAN.CAN{n}.SndCfg.Interval", I },
        { "CAN%d_SEND_BUFF", "CAN.CAN{n}.SndCfg.BufSize", I },
        { "CAN%d_SENDBUFF_STRATEGY", "CAN.CAN{n}.SndCfg.BufMode", I },
        { "CAN%d_BUSRATIO_ENABLE", "CAN.CAN{n}.BusRatio.Enable", I },
        { "CAN%d_BUSRATIO_PERIOD", "CAN.CAN{n}.BusRatio.Period", I },
    } };

// Two network cards and the DNS pair, shared unnumbered by the 2- and 4-channel tables.
const Segment kNetworkCards { 0,
    {
        { "GENNIC_MAC", "NIC.GenNIC.MAC", T },
        { "GENNIC_DHCP", "NIC.GenNIC.DHCP", I },
        { "GENNIC_IP", "NIC.GenNIC.IP", T },
        { "GENNIC_MASK", "NIC.GenNIC.Mask", T },
        { "GENNIC_GATEWAY", "NIC.GenNIC.Gateway", T },
        { "CARNIC_MAC", "NIC.CarNIC.MAC", T },
        { "CARNIC_DHCP", "NIC.CarNIC.DHCP", I },
        { "CARNIC_IP", "NIC.CarNIC.IP", T },
        { "CARNIC_MASK", "NIC.CarNIC.Mask", T },
        { "CARNIC_GATEWAY", "NIC.CarNIC.Gateway", T },
        { "CARNIC_ISMASTER", "NIC.CarNIC.IsMaster", I },
        { "NIC_DNS1", "NIC.DNS.DNS0", T },
        { "NIC_DNS2", "NIC.DNS.DNS1", T },
    } };

// Cloud settings shared unnumbered by the 2- and 4-channel tables.
const Segment kCloud { 0,
    {
        { "CLOUD_ENABLE", "Cloud.Enable", I },
        { "CLOUD_URL", "Cloud.CloudURL", T },
        { "CLOUD_PORT", "Cloud.CloudPort", I },
        { "CLOUD_DOWN_ENABLE", "Cloud.DownEnable", I },
        { "CLOUD_UP_ENABLE", "Cloud.UpEnable", I },
        { "CLOUD_UP_MODE", "Cloud.UpMode", I },
        { "CLOUD_COMPRESS_SIZE", "Cloud.CompressSize", I },
        { "CLOUD_COMPRESS_TMO", "Cloud.CompressTimeout", I },
    } };

std::vector<Block> brixafdnTable()
{
    // The 2-channel channel segment is the shared timing rows plus a filter mode row, 14 rows per
    // channel.
    Segment channel { 0, kChannelTiming };
    channel.rows.push_back({ "CAN%d_FILTER_MODE", "CAN.CAN{n}.Filter.Mode", I });
    // 16 filters per channel with four rows each: 64 entries per channel, numbered CAN%d_FILTER1
    // to CAN%d_FILTER16.
    Segment filters { 16,
        {
            { "CAN%d_FILTER%d_ENABLE", "CAN.CAN{n}.Filter.Table.Filter{m}.Enable", I },
            { "CAN%d_FILTER%d_TYPE", "CAN.CAN{n}.Filter.Table.Filter{m}.Type", I },
            { "CAN%d_FILTER%d_START", "CAN.CAN{n}.Filter.Table.Filter{m}.Start", I },
            { "CAN%d_FILTER%d_END", "CAN.CAN{n}.Filter.Table.Filter{m}.End", I },
        } };
    // Converter rows carry only {n}, so the 18-item block below expands them to CONVERT1_ENABLE
    // through CONVERT18_MULTICAST_ADDR over Convert0 to Convert17.
    Segment converters { 0,
        {
            { "CONVERT%d_ENABLE", "Convert.Convert{n}.Enable", I },
            { "CONVERT%d_MODE", "Convert.Convert{n}.Mode", I },
            { "CONVERT%d_NIC_SEL", "Convert.Convert{n}.NICSel", I },
            { "CONVERT%d_LOCAL_PORT", "Convert.Convert{n}.LocalPort", I },
            { "CONVERT%d_REMOTE_IP", "Convert.Convert{n}.RemoteIP", T },
            { "CONVERT%d_REMOTE_PORT", "Convert.Convert{n}.RemotePort", I },
            { "CONVERT%d_DC_TMO", "Convert.Convert{n}.DCTimeout", I },
            { "CONVERT%d_CHN_FLAG", "Convert.Convert{n}.ChnFlag", I },
            { "CONVERT%d_ERR_FLAG", "Convert.Convert{n}.ErrFlag", I },
            { "CONVERT%d_PACKET_CNT", "Convert.Convert{n}.PktMsgNum", I },
            { "CONVERT%d_PACKET_TMO", "Convert.Convert{n}.PktTimeout", I },
            { "CONVERT%d_RECV_BUF_MODE", "Convert.Convert{n}.RcvBufMode", I },
            { "CONVERT%d_MULTICAST_ENABLE", "Convert.Convert{n}.MutiEn", I },
            { "CONVERT%d_MULTICAST_ADDR", "Convert.Convert{n}.MutiAddr", T },
        } };
    // The car network block has one item, giving CARNET1_ names and CarNet0 paths.
    Segment carNetwork { 0,
        {
            { "CARNET%d_ENABLE", "CarNet.CarNet{n}.Enable", I },
            { "CARNET%d_CARETH_MODE", "CarNet.CarNet{n}.CarEth.Mode", I },
            { "CARNET%d_CARETH_PORT", "CarNet.CarNet{n}.CarEth.LocalPort", I },
            { "CARNET%d_CARETH_RMT_IP", "CarNet.CarNet{n}.CarEth.RemoteIP", T },
            { "CARNET%d_CARETH_RMT_PORT", "CarNet.CarNet{n}.CarEth.RemotePort", I },
            { "CARNET%d_GENETH_MODE", "CarNet.CarNet{n}.GenEth.Mode", I },
            { "CARNET%d_GENETH_PORT", "CarNet.CarNet{n}.GenEth.LocalPort", I },
            { "CARNET%d_GENETH_RMT_IP", "CarNet.CarNet{n}.GenEth.RemoteIP", T },
            { "CARNET%d_GENETH_RMT_PORT", "CarNet.CarNet{n}.GenEth.RemotePort", I },
        } };
    // Per channel this gives 14 + 64 + 1 + 192 + 5 = 276 entries, 552 for both channels; the 18
    // converters add 18 × 14 = 252.
    return {
        { 0, { kNameAndPassword } },
        { 2, { channel, filters, kPeriodicSendSwitch, kPeriodicMessages, kSendSettings } },
        { 0, { kNetworkCards } },
        { 18, { converters } },
        { 1, { carNetwork } },
        { 0, { kCloud } },
    };
}

std::vector<Block> brixafdn400vTable()
{
    // Pairs of property suffix and document member for the rule rows; each pair becomes an integer
    // row with default -1.
    const char* ruleFields[][2] = { { "START", "BeginID" }, { "END", "EndID" }, { "CHN", "Chn" }, { "CANFD", "Fd" },
        { "EXT", "Ext" }, { "ERR", "Err" }, { "RTR", "Rtr" }, { "LEN", "Len" }, { "BEGIN_TIME", "BeginTime" },
        { "END_TIME", "EndTime" } };
    Segment rules { 32, {} };
    // Rule names get their number from the 32-item segment, since the block is unnumbered:
    // RULE1_START maps to Filter.Rules.Rule0.BeginID.
    for (const auto& [name, member] : ruleFields)
        rules.rows.push_back({ std::string("RULE%d_") + name, std::string("Filter.Rules.Rule{m}.") + member, I, "-1" });
    // The two data rows follow the ten integer rows and have no default, so each rule has 12 rows,
    // 384 entries in all.
    rules.rows.push_back({ "RULE%d_FILTER_DATA", "Filter.Rules.Rule{m}.FilterData", IA });
    rules.rows.push_back({ "RULE%d_MASK_DATA", "Filter.Rules.Rule{m}.MaskData", IA });
    // Keeps the CONVERT%d_ names of the 2-channel converters but maps them under Forwarder and
    // leaves out the packet count and timeout rows: 12 rows for each of the 18 items.
    Segment forwarders { 0,
        {
            { "CONVERT%d_ENABLE", "Forwarder.Forwarder{n}.Enable", I },
            { "CONVERT%d_MODE", "Forwarder.Forwarder{n}.Mode", I },
            { "CONVERT%d_NIC_SEL", "Forwarder.Forwarder{n}.NICSel", I },
            { "CONVERT%d_LOCAL_PORT", "Forwarder.Forwarder{n}.LocalPort", I },
            { "CONVERT%d_REMOTE_IP", "Forwarder.Forwarder{n}.RemoteIP", T },
            { "CONVERT%d_REMOTE_PORT", "Forwarder.Forwarder{n}.RemotePort", I },
            { "CONVERT%d_DC_TMO", "Forwarder.Forwarder{n}.DCTimeout", I },
            { "CONVERT%d_CHN_FLAG", "Forwarder.Forwarder{n}.ChnFlag", I },
            { "CONVERT%d_ERR_FLAG", "Forwarder.Forwarder{n}.ErrFlag", I },
            { "CONVERT%d_RECV_BUF_MODE", "Forwarder.Forwarder{n}.RcvBufMode", I },
            { "CONVERT%d_MULTICAST_ENABLE", "Forwarder.Forwarder{n}.MutiEn", I },
            { "CONVERT%d_MULTICAST_ADDR", "Forwarder.Forwarder{n}.MutiAddr", T },
        } };
    // DEV_TYPE is an integer row here but a text row in the Bluetooth table.
    Segment identity { 0,
        {
            { "DEV_TYPE", "DevType", I },
            { "DEV_MODEL", "Model", T },
            { "FIRMWARE_VER", "Firmware", T },
            { "HARDWARE_VER", "Hardware", T },
            { "SERIES_NUM", "SN", T },
            { "UBOOT_VER", "Uboot", T },
            { "KERNEL_VER", "Kernel", T },
            { "ROOTFS_VER", "Rootfs", T },
            { "CLOUD_SN", "CloudSN", T },
            { "FPGA_VER", "Fpga", T },
        } };
    // Four channels of shared timing rows without a filter mode, then one global filter switch, a
    // whitelist flag and 32 rules in place of per-channel filters.
    return {
        { 0, { kNameAndPassword } },
        { 4, { Segment { 0, kChannelTiming }, kPeriodicSendSwitch, kPeriodicMessages, kSendSettings } },
        { 0,
            { Segment {
                  0, { { "FILTER_ENABLE", "Filter.Enable", I }, { "FILTER_WHITE_LIST", "Filter.Whitelist", I } } },
                rules, kNetworkCards } },
        { 18, { forwarders } },
        { 0, { kCloud, identity } },
    };
}

// Single-channel Wi-Fi layout: paths have no {n}, so the one-item block only puts 1 into names,
// giving CAN1_ names over CAN. paths.
std::vector<Block> brixawifiTable()
{
    // Uses the same property names as the other gateways' timing rows, in a different order and
    // with FilterMode under CAN.Filter.
    Segment channel { 0,
        {
            { "CAN%d_LISTEN_MD", "CAN.Mode", I },
            { "CAN%d_CAN_TYPE", "CAN.Type", I },
            { "CAN%d_CLOCK", "CAN.Clk", I },
            { "CAN%d_NBAUD_TSEG1", "CAN.NominalBaud.TSEG1", I },
            { "CAN%d_NBAUD_TSEG2", "CAN.NominalBaud.TSEG2", I },
            { "CAN%d_NBAUD_SJW", "CAN.NominalBaud.SJW", I },
            { "CAN%d_NBAUD_BRP", "CAN.NominalBaud.BRP", I },
            { "CAN%d_DBAUD_TSEG1", "CAN.DataBaud.TSEG1", I },
            { "CAN%d_DBAUD_TSEG2", "CAN.DataBaud.TSEG2", I },
            { "CAN%d_DBAUD_SJW", "CAN.DataBaud.SJW", I },
            { "CAN%d_DBAUD_BRP", "CAN.DataBaud.BRP", I },
            { "CAN%d_USE_RESI", "CAN.UseRes", I },
            { "CAN%d_FILTER_MODE", "CAN.Filter.FilterMode", I },
        } };
    // Six filters: CAN1_FILTER1_ENABLE maps to CAN.Filter.FilterTable.Filter0.Enable.
    Segment filters { 6,
        {
            { "CAN%d_FILTER%d_ENABLE", "CAN.Filter.FilterTable.Filter{m}.Enable", I },
            { "CAN%d_FILTER%d_TYPE", "CAN.Filter.FilterTable.Filter{m}.Type", I },
            { "CAN%d_FILTER%d_START", "CAN.Filter.FilterTable.Filter{m}.Start", I },
            { "CAN%d_FILTER%d_END", "CAN.Filter.FilterTable.Filter{m}.End", I },
        } };
    Segment sending { 0,
        {
            { "CAN%d_SEND_PERIOD", "CAN.SndCfg.Interval", I },
            { "CAN%d_SEND_BUF_SIZE", "CAN.SndCfg.BufSize", I },
            { "CAN%d_SEND_BUF_MODE", "CAN.SndCfg.BufMode", I },
            { "CAN%d_ERR_REPORT_PORT", "CAN.ErrRptPort", I },
        } };
    Segment network { 0,
        {
            { "NIC_MAC", "NIC.MAC", T },
            { "NIC_DHCP", "NIC.DHCP", I },
            { "NIC_IP", "NIC.IP", T },
            { "NIC_MASK", "NIC.Mask", T },
            { "NIC_GATEWAY", "NIC.Gateway", T },
            { "NIC_DNS1", "NIC.DNS0", T },
            { "NIC_DNS2", "NIC.DNS1", T },
            { "WIFI_EN_WLAN", "WIFI.EnWlan", I },
            { "WIFI_SSID", "WIFI.Ssid", T },
            { "WIFI_WPA_PWD", "WIFI.WpaPw", T },
            { "WIFI_FREQ", "WIFI.Freq", T },
            { "WIFI_CHANNEL", "WIFI.Channel", I },
            { "WIFI_WLAN_MODE", "WIFI.WlanMode", I },
            { "WIFI_WPA_MODE", "WIFI.WpaMode", T },
            { "CONVERT_MODE", "Convert.ConvertMode", I },
            { "CONVERT_LOCAL_PORT", "Convert.LocalPort", I },
            { "CONVERT_HEARTBEAT", "Convert.HeartbeatTime", I },
            { "CONVERT_DC_TMO", "Convert.DCTimeout", I },
            { "CONVERT_PACKET_CNT", "Convert.PktMsgNum", I },
            { "CONVERT_PACKET_TMO", "Convert.PktTimeout", I },
            { "CONVERT_RECV_BUF_MODE", "Convert.RcvBufMode", I },
            { "CONVERT_MULTICAST_ENABLE", "Convert.MutiEn", I },
            { "CONVERT_MULTICAST_ADDR", "Convert.MutiAddr", T },
        } };
    // Six destination entries numbered by the inner item only: CONVERT_DEST1_PORT maps to
    // Convert.DesAddr.DesAddr0.DesPort.
    Segment destinations { 6,
        {
            { "CONVERT_DEST%d_PORT", "Convert.DesAddr.DesAddr{m}.DesPort", I },
            { "CONVERT_DEST%d_MASK", "Convert.DesAddr.DesAddr{m}.Mask", T },
            { "CONVERT_DEST%d_START_IP", "Convert.DesAddr.DesAddr{m}.StartIP", T },
            { "CONVERT_DEST%d_END_IP", "Convert.DesAddr.DesAddr{m}.EndIP", T },
        } };
    // One channel block, then network settings and destinations together in one unnumbered block.
    return {
        { 0, { kNameAndPassword } },
        { 1, { channel, filters, sending } },
        { 0, { network, destinations } },
    };
}

std::vector<Block> brixablueTable()
{
    // Identity comes first, with name and password inside it instead of kNameAndPassword, and
    // every row here is text.
    Segment identity { 0,
        {
            { "DEV_TYPE", "DevType", T },
            { "MAC", "MAC", T },
            { "FIRMWARE_VER", "Firmware", T },
            { "HARDWARE_VER", "Hardware", T },
            { "SERIES_NUM", "SN", T },
            { "NAME", "DevName", T },
            { "PASS", "NewPassword", T },
        } };
    // Five Bluetooth-gateway rows lead each channel, followed by the shared timing rows and the
    // filter mode.
    Segment channel { 0,
        {
            { "CAN%d_ENABLE", "CAN.CAN{n}.Enable", I },
            { "CAN%d_CONTROLLER_TYPE", "CAN.CAN{n}.Controller_type", I },
            { "CAN%d_CANFD_STANDARD", "CAN.CAN{n}.Canfd_standard", I },
            { "CAN%d_LISTEN_MD", "CAN.CAN{n}.Mode", I },
            { "CAN%d_CLOCK", "CAN.CAN{n}.Clk", I },
        } };
    // The timing rows of the other gateways, from "CAN%d_NBAUD_TSEG1" on.
    channel.rows.insert(channel.rows.end(), kChannelTiming.begin() + 4, kChannelTiming.end());
    channel.rows.push_back({ "CAN%d_FILTER_MODE", "CAN.CAN{n}.Filter.FilterMode", I });
    // 16 filters of four rows for each of the two channels, with FilterTable paths where the
    // 2-channel gateway uses Table.
    Segment filters { 16,
        {
            { "CAN%d_FILTER%d_ENABLE", "CAN.CAN{n}.Filter.FilterTable.Filter{m}.Enable", I },
            { "CAN%d_FILTER%d_TYPE", "CAN.CAN{n}.Filter.FilterTable.Filter{m}.Type", I },
            { "CAN%d_FILTER%d_START", "CAN.CAN{n}.Filter.FilterTable.Filter{m}.Start", I },
            { "CAN%d_FILTER%d_END", "CAN.CAN{n}.Filter.FilterTable.Filter{m}.End", I },
        } };
    Segment sending { 0,
        {
            { "CAN%d_SEND_PERIOD", "CAN.CAN{n}.SndCfg.Interval", I },
            { "CAN%d_SEND_BUF_SIZE", "CAN.CAN{n}.SndCfg.BufSize", I },
            { "CAN%d_SEND_BUF_MODE", "CAN.CAN{n}.SndCfg.BufMode", I },
        } };
    // The Bluetooth settings sit in an unnumbered block, so their names and paths are used as
    // written.
    Segment bluetooth { 0,
        {
            { "BLUE_SCAN_ENABLE", "Blue.Scan_enable", I },
            { "BLUE_BROADCAST_ENABLE", "Blue.Broadcast_enable", I },
            { "BLUE_PASSWORD", "Blue.Ble_pws", T },
            { "BLUE_BRT_INTERVAL", "Blue.Brt_interval", I },
            { "BLUE_TX_PWR", "Blue.Tx_pwr", I },
            { "BLUE_SCAN_INTERVAL", "Blue.Scan_interval", I },
            { "BLUE_SCAN_DEVS_MODE", "Blue.Scan_devs.Scan_mode", I },
            { "BLUE_SCAN_DEVS_NUM", "Blue.Scan_devs.Scan_nums", I },
            { "BLUE_SCAN_DEVS_RSSI", "Blue.Scan_devs.Rssi", I },
            { "BLUE_SCAN_DEVS_KEY", "Blue.Scan_devs.Key_name", T },
        } };
    // Up to ten scanned devices, BLUE_SCAN_DEVS_DEV1_NAME to DEV10, each over a zero-based
    // Device_info path.
    Segment scanned { 10,
        {
            { "BLUE_SCAN_DEVS_DEV%d_NAME", "Blue.Scan_devs.Device_infos_Table.Device_info{m}.Scan_dev_Name", T },
            { "BLUE_SCAN_DEVS_DEV%d_MAC", "Blue.Scan_devs.Device_infos_Table.Device_info{m}.Scan_dev_Mac", T },
            { "BLUE_SCAN_DEVS_DEV%d_STATUS", "Blue.Scan_devs.Device_infos_Table.Device_info{m}.Status", I },
        } };
    Segment masterCount { 0, { { "BLUE_MASTER_NUM", "Blue.Master_devinfo.Mst_nums", I } } };
    // The count row and the ten master entries are separate segments, so BLUE_MASTER_NUM stays
    // unnumbered.
    Segment masters { 10,
        {
            { "BLUE_MASTER_DEV%d_NAME", "Blue.Master_devinfo.Mst_infos_Table.Mst_info{m}.Mst_dev_Name", T },
            { "BLUE_MASTER_DEV%d_MAC", "Blue.Master_devinfo.Mst_infos_Table.Mst_info{m}.Mst_dev_Mac", T },
        } };
    // Five white-list addresses, BLUE_WHITE_LIST_MAC1 to MAC5, over Mac0 to Mac4.
    Segment whiteList { 5, { { "BLUE_WHITE_LIST_MAC%d", "Blue.Mac_list.Mac{m}", T } } };
    Segment serial { 0,
        {
            { "USB_COM_BAUDRATE", "Serial.Baudrate", I },
            { "USB_COM_STOPBIT", "Serial.Stopbits", I },
            { "USB_COM_DATABIT", "Serial.Word_length", I },
            { "USB_COM_PARITY", "Serial.Parity", I },
        } };
    // Converters carry {n} and sit in a two-item block, giving CONVERT1_ and CONVERT2_ names over
    // Convert0 and Convert1.
    Segment converters { 0,
        {
            { "CONVERT%d_MODE", "Convert.Convert{n}.ConvertMode", I },
            { "CONVERT%d_PACKET_CNT", "Convert.Convert{n}.PktMsgNum", I },
            { "CONVERT%d_PACKET_TMO", "Convert.Convert{n}.PktTimeout", I },
            { "CONVERT%d_RECV_BUF_MODE", "Convert.Convert{n}.RcvBufMode", I },
            { "CONVERT%d_RETRY_NUM", "Convert.Convert{n}.Retry_num", I },
        } };
    return {
        { 0, { identity } },
        { 2, { channel, filters, sending } },
        { 0, { bluetooth, scanned, masterCount, masters, whiteList, serial } },
        { 2, { converters } },
    };
}

} // namespace

const PropertyMap& brixafdnMap()
{
    // Built once on first use as a function-local static, whose initialization C++ makes
    // thread-safe. The reference stays valid for the rest of the program, and every caller shares
    // the one map.
    static const PropertyMap map = expand(brixafdnTable());
    return map;
}

const PropertyMap& brixafdn400vMap()
{
    // Same one-time build, for the 4-channel table.
    static const PropertyMap map = expand(brixafdn400vTable());
    return map;
}

const PropertyMap& brixawifiMap()
{
    // Same one-time build, for the Wi-Fi table.
    static const PropertyMap map = expand(brixawifiTable());
    return map;
}

const PropertyMap& brixablueMap()
{
    // Same one-time build, for the Bluetooth table.
    static const PropertyMap map = expand(brixablueTable());
    return map;
}

} // namespace lansetup
