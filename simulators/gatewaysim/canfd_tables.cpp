/*
 * Holds the row tables from which the document builder produces each family's configuration and
 * base information. A row pairs a dotted path, possibly with {n} and {m} placeholders, a value
 * kind and a value text; blocks repeat rows over items and sub-items, and each family entry lists
 * its blocks, one bit timing per channel and the overrides applied last. findFamilyDocument is the
 * way in, searching the static family list by type.
 */
#include "canfd_tables.h"

namespace gatewaysim {

namespace {

// Timings are read in the order enable, clock, nominal TSEG1, TSEG2, SJW, BRP, then the same four
// for the data phase, as the $words take them. By the usual CAN relation rate = clock / (BRP × (1
// + TSEG1 + TSEG2)) with the clock in MHz, k500k2M gives 40 / (2 × 40) = 500 kbit/s nominal and 40
// / (1 × 20) = 2 Mbit/s data.
const Timing kUnconfiguredChannel = { 0, 40, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } };
const Timing k500k2M = { 1, 40, { 31, 8, 8, 2 }, { 15, 4, 4, 1 } };
// Likewise k1M5M gives 40 / (1 × 40) = 1 Mbit/s and 40 / (1 × 8) = 5 Mbit/s, and k250k1M gives 40
// / (4 × 40) and 40 / (2 × 20).
const Timing k1M5M = { 1, 40, { 31, 8, 8, 1 }, { 5, 2, 2, 1 } };
const Timing k250k1M = { 1, 40, { 31, 8, 8, 4 }, { 15, 4, 4, 2 } };

// Bit timing of a channel, the same members in every multi-channel family.
const std::vector<Row> kCanTiming = {
    { "CAN.CAN{n}.NominalBaud.TSEG1", kInt, "$nt1" },
    { "CAN.CAN{n}.NominalBaud.TSEG2", kInt, "$nt2" },
    { "CAN.CAN{n}.NominalBaud.SJW", kInt, "$nsjw" },
    { "CAN.CAN{n}.NominalBaud.BRP", kInt, "$nbrp" },
    { "CAN.CAN{n}.DataBaud.TSEG1", kInt, "$dt1" },
    { "CAN.CAN{n}.DataBaud.TSEG2", kInt, "$dt2" },
    { "CAN.CAN{n}.DataBaud.SJW", kInt, "$dsjw" },
    { "CAN.CAN{n}.DataBaud.BRP", kInt, "$dbrp" },
    { "CAN.CAN{n}.UseRes", kInt, "1" },
};

// Enable and Clk follow the channel's timing; the other core members are fixed.
const std::vector<Row> kCanCore = {
    { "CAN.CAN{n}.Enable", kInt, "$en" },
    { "CAN.CAN{n}.Type", kInt, "1" },
    { "CAN.CAN{n}.Mode", kInt, "0" },
    { "CAN.CAN{n}.Clk", kInt, "$clk" },
};

const std::vector<Row> kCanSend = {
    { "CAN.CAN{n}.PSend.Enable", kInt, "0" },
    { "CAN.CAN{n}.SndCfg.Interval", kInt, "0" },
    { "CAN.CAN{n}.SndCfg.BufSize", kInt, "1024" },
    { "CAN.CAN{n}.SndCfg.BufMode", kInt, "0" },
    { "CAN.CAN{n}.BusRatio.Enable", kInt, "1" },
    { "CAN.CAN{n}.BusRatio.Period", kInt, "1000" },
};

// Repeated per channel and message: only MsgID counts up, by message index.
const std::vector<Row> kCanMessages = {
    { "CAN.CAN{n}.PSend.Table.Msg{m}.Enable", kInt, "0" },
    { "CAN.CAN{n}.PSend.Table.Msg{m}.Period", kInt, "100" },
    { "CAN.CAN{n}.PSend.Table.Msg{m}.Cnt", kInt, "0" },
    { "CAN.CAN{n}.PSend.Table.Msg{m}.MsgID", kInt, "256+" },
    { "CAN.CAN{n}.PSend.Table.Msg{m}.MsgFlag", kInt, "0" },
    { "CAN.CAN{n}.PSend.Table.Msg{m}.MsgData", kIntArray, "" },
};

// Every filter starts disabled with the full standard identifier range 0 to 2047; kFdnFilterExtras
// narrows filter 0 of channel 0 afterwards.
const std::vector<Row> kFdnFilters = {
    { "CAN.CAN{n}.Filter.Table.Filter{m}.Enable", kInt, "0" },
    { "CAN.CAN{n}.Filter.Table.Filter{m}.Type", kInt, "0" },
    { "CAN.CAN{n}.Filter.Table.Filter{m}.Start", kInt, "0" },
    { "CAN.CAN{n}.Filter.Table.Filter{m}.End", kInt, "2047" },
};

// Two network cards: $carmac derives the CAN-side MAC from the device MAC, while the CAN-side
// addresses are fixed.
const std::vector<Row> kNic = {
    { "NIC.GenNIC.MAC", kText, "$mac" },
    { "NIC.GenNIC.DHCP", kInt, "0" },
    { "NIC.GenNIC.IP", kText, "$ip" },
    { "NIC.GenNIC.Mask", kText, "255.0.0.0" },
    { "NIC.GenNIC.Gateway", kText, "127.0.0.1" },
    { "NIC.CarNIC.MAC", kText, "$carmac" },
    { "NIC.CarNIC.DHCP", kInt, "0" },
    { "NIC.CarNIC.IP", kText, "10.0.0.100" },
    { "NIC.CarNIC.Mask", kText, "255.255.255.0" },
    { "NIC.CarNIC.Gateway", kText, "10.0.0.1" },
    { "NIC.CarNIC.IsMaster", kInt, "1" },
    { "NIC.DNS.DNS0", kText, "127.0.0.1" },
    { "NIC.DNS.DNS1", kText, "0.0.0.0" },
};

// Cloud.Enable mirrors the identity's cloud flag as 1 or 0.
const std::vector<Row> kCloud = {
    { "Cloud.Enable", kInt, "$cloud" },
    { "Cloud.CloudURL", kText, "cloud.invalid" },
    { "Cloud.CloudPort", kInt, "1883" },
    { "Cloud.DownEnable", kInt, "1" },
    { "Cloud.UpEnable", kInt, "1" },
    { "Cloud.UpMode", kInt, "0" },
    { "Cloud.CompressSize", kInt, "1024" },
    { "Cloud.CompressTimeout", kInt, "100" },
};

// Shared by families 96 and 106.
const std::vector<Row> kNameAndPassword = { { "DevName", kText, "$name" }, { "NewPassword", kText, "" } };

// With "1|0" only converter 0 is enabled; "4001+" and "8001+" count up by item, so converter k
// gets ports 4001 + k and 8001 + k.
const std::vector<Row> kFdnConverters = {
    { "Convert.Convert{n}.Enable", kInt, "1|0" },
    { "Convert.Convert{n}.Mode", kInt, "0" },
    { "Convert.Convert{n}.NICSel", kInt, "0" },
    { "Convert.Convert{n}.LocalPort", kInt, "4001+" },
    { "Convert.Convert{n}.RemoteIP", kText, "127.0.0.1" },
    { "Convert.Convert{n}.RemotePort", kInt, "8001+" },
    { "Convert.Convert{n}.DCTimeout", kInt, "0" },
    { "Convert.Convert{n}.ChnFlag", kInt, "3" },
    { "Convert.Convert{n}.ErrFlag", kInt, "0" },
    { "Convert.Convert{n}.PktMsgNum", kInt, "1" },
    { "Convert.Convert{n}.PktTimeout", kInt, "0" },
    { "Convert.Convert{n}.RcvBufMode", kInt, "0" },
    { "Convert.Convert{n}.MutiEn", kInt, "0" },
    { "Convert.Convert{n}.MutiAddr", kText, "239.0.0.1" },
};

// A single car-network link with fixed ports, not repeated per item.
const std::vector<Row> kFdnCarNet = {
    { "CarNet.CarNet0.Enable", kInt, "0" },
    { "CarNet.CarNet0.CarEth.Mode", kInt, "0" },
    { "CarNet.CarNet0.CarEth.LocalPort", kInt, "5001" },
    { "CarNet.CarNet0.CarEth.RemoteIP", kText, "10.0.0.200" },
    { "CarNet.CarNet0.CarEth.RemotePort", kInt, "5001" },
    { "CarNet.CarNet0.GenEth.Mode", kInt, "0" },
    { "CarNet.CarNet0.GenEth.LocalPort", kInt, "6001" },
    { "CarNet.CarNet0.GenEth.RemoteIP", kText, "127.0.0.1" },
    { "CarNet.CarNet0.GenEth.RemotePort", kInt, "6001" },
};

// Family 106's counterpart of the converters, with ChnFlag 15 instead of 3.
const std::vector<Row> kForwarders = {
    { "Forwarder.Forwarder{n}.Enable", kInt, "1|0" },
    { "Forwarder.Forwarder{n}.Mode", kInt, "0" },
    { "Forwarder.Forwarder{n}.NICSel", kInt, "0" },
    { "Forwarder.Forwarder{n}.LocalPort", kInt, "4001+" },
    { "Forwarder.Forwarder{n}.RemoteIP", kText, "127.0.0.1" },
    { "Forwarder.Forwarder{n}.RemotePort", kInt, "8001+" },
    { "Forwarder.Forwarder{n}.DCTimeout", kInt, "0" },
    { "Forwarder.Forwarder{n}.ChnFlag", kInt, "15" },
    { "Forwarder.Forwarder{n}.ErrFlag", kInt, "0" },
    { "Forwarder.Forwarder{n}.RcvBufMode", kInt, "0" },
    { "Forwarder.Forwarder{n}.MutiEn", kInt, "0" },
    { "Forwarder.Forwarder{n}.MutiAddr", kText, "239.0.0.1" },
};

// Only rule 0 carries values (IDs 256 to 511, Chn 0); every later rule gets -1 in each number and
// an empty data and mask array, since the text after the bar is empty.
const std::vector<Row> kRules = {
    { "Filter.Rules.Rule{n}.BeginID", kInt, "256|-1" },
    { "Filter.Rules.Rule{n}.EndID", kInt, "511|-1" },
    { "Filter.Rules.Rule{n}.Chn", kInt, "0|-1" },
    { "Filter.Rules.Rule{n}.Fd", kInt, "1|-1" },
    { "Filter.Rules.Rule{n}.Ext", kInt, "0|-1" },
    { "Filter.Rules.Rule{n}.Err", kInt, "0|-1" },
    { "Filter.Rules.Rule{n}.Rtr", kInt, "0|-1" },
    { "Filter.Rules.Rule{n}.Len", kInt, "8|-1" },
    { "Filter.Rules.Rule{n}.BeginTime", kInt, "0|-1" },
    { "Filter.Rules.Rule{n}.EndTime", kInt, "0|-1" },
    { "Filter.Rules.Rule{n}.FilterData", kIntArray, "18,52|" },
    { "Filter.Rules.Rule{n}.MaskData", kIntArray, "255,255|" },
};

// The single-channel family's whole configuration, with no {n} placeholders; its timing words
// resolve from the family's only timing.
const std::vector<Row> kWifi = {
    { "DevName", kText, "$name" },
    { "NewPassword", kText, "" },
    { "CAN.Mode", kInt, "0" },
    { "CAN.Type", kInt, "1" },
    { "CAN.Clk", kInt, "$clk" },
    { "CAN.NominalBaud.TSEG1", kInt, "$nt1" },
    { "CAN.NominalBaud.TSEG2", kInt, "$nt2" },
    { "CAN.NominalBaud.SJW", kInt, "$nsjw" },
    { "CAN.NominalBaud.BRP", kInt, "$nbrp" },
    { "CAN.DataBaud.TSEG1", kInt, "$dt1" },
    { "CAN.DataBaud.TSEG2", kInt, "$dt2" },
    { "CAN.DataBaud.SJW", kInt, "$dsjw" },
    { "CAN.DataBaud.BRP", kInt, "$dbrp" },
    { "CAN.UseRes", kInt, "1" },
    { "CAN.Filter.FilterMode", kInt, "0" },
    { "CAN.SndCfg.Interval", kInt, "0" },
    { "CAN.SndCfg.BufSize", kInt, "1024" },
    { "CAN.SndCfg.BufMode", kInt, "0" },
    { "CAN.ErrRptPort", kInt, "4002" },
    { "NIC.MAC", kText, "$mac" },
    { "NIC.DHCP", kInt, "0" },
    { "NIC.IP", kText, "$ip" },
    { "NIC.Mask", kText, "255.0.0.0" },
    { "NIC.Gateway", kText, "127.0.0.1" },
    { "NIC.DNS0", kText, "127.0.0.1" },
    { "NIC.DNS1", kText, "0.0.0.0" },
    { "WIFI.EnWlan", kInt, "1" },
    { "WIFI.Ssid", kText, "plant-floor" },
    { "WIFI.WpaPw", kText, "wlan-key-0815" },
    { "WIFI.Freq", kText, "2.4G" },
    { "WIFI.Channel", kInt, "6" },
    { "WIFI.WlanMode", kInt, "0" },
    { "WIFI.WpaMode", kText, "WPA2-PSK" },
    { "Convert.ConvertMode", kInt, "0" },
    { "Convert.LocalPort", kInt, "4001" },
    { "Convert.HeartbeatTime", kInt, "30" },
    { "Convert.DCTimeout", kInt, "0" },
    { "Convert.PktMsgNum", kInt, "1" },
    { "Convert.PktTimeout", kInt, "0" },
    { "Convert.RcvBufMode", kInt, "0" },
    { "Convert.MutiEn", kInt, "0" },
    { "Convert.MutiAddr", kText, "239.0.0.1" },
};

// Filter 0 passes 256 to 511; filters 1 to 5 are disabled with the full range.
const std::vector<Row> kWifiFilters = {
    { "CAN.Filter.FilterTable.Filter{n}.Enable", kInt, "1|0" },
    { "CAN.Filter.FilterTable.Filter{n}.Type", kInt, "0" },
    { "CAN.Filter.FilterTable.Filter{n}.Start", kInt, "256|0" },
    { "CAN.Filter.FilterTable.Filter{n}.End", kInt, "511|2047" },
};

// Destination ports count 8001 to 8006 over the six items.
const std::vector<Row> kWifiDestinations = {
    { "Convert.DesAddr.DesAddr{n}.DesPort", kInt, "8001+" },
    { "Convert.DesAddr.DesAddr{n}.Mask", kText, "255.255.255.0" },
    { "Convert.DesAddr.DesAddr{n}.StartIP", kText, "127.0.0.1" },
    { "Convert.DesAddr.DesAddr{n}.EndIP", kText, "127.0.0.1" },
};

// $type is written as text here, while the base information writes it as a number.
const std::vector<Row> kBlueIdentity = {
    { "DevType", kText, "$type" },
    { "MAC", kText, "$mac" },
    { "Firmware", kText, "$firmware" },
    { "Hardware", kText, "$hardware" },
    { "SN", kText, "$serial" },
    { "DevName", kText, "$name" },
    { "NewPassword", kText, "" },
};

// Mirrors kCanCore for the two-channel Blue family, with extra controller members and a smaller
// send buffer of 512.
const std::vector<Row> kBlueCan = {
    { "CAN.CAN{n}.Enable", kInt, "$en" },
    { "CAN.CAN{n}.Controller_type", kInt, "1" },
    { "CAN.CAN{n}.Canfd_standard", kInt, "1" },
    { "CAN.CAN{n}.Mode", kInt, "0" },
    { "CAN.CAN{n}.Clk", kInt, "$clk" },
    { "CAN.CAN{n}.Filter.FilterMode", kInt, "0" },
    { "CAN.CAN{n}.SndCfg.Interval", kInt, "0" },
    { "CAN.CAN{n}.SndCfg.BufSize", kInt, "512" },
    { "CAN.CAN{n}.SndCfg.BufMode", kInt, "0" },
};

// Used as 2 channels × 16 sub-items, giving Filter0 to Filter15 in each channel.
const std::vector<Row> kBlueFilters = {
    { "CAN.CAN{n}.Filter.FilterTable.Filter{m}.Enable", kInt, "0" },
    { "CAN.CAN{n}.Filter.FilterTable.Filter{m}.Type", kInt, "0" },
    { "CAN.CAN{n}.Filter.FilterTable.Filter{m}.Start", kInt, "0" },
    { "CAN.CAN{n}.Filter.FilterTable.Filter{m}.End", kInt, "2047" },
};

// Flat members written once; Serial sets 115200 baud, 8 data bits, 1 stop bit and parity 0.
const std::vector<Row> kBlue = {
    { "Blue.Scan_enable", kInt, "1" },
    { "Blue.Broadcast_enable", kInt, "1" },
    { "Blue.Ble_pws", kText, "ble-pin-2468" },
    { "Blue.Brt_interval", kInt, "100" },
    { "Blue.Tx_pwr", kInt, "0" },
    { "Blue.Scan_interval", kInt, "200" },
    { "Blue.Scan_devs.Scan_mode", kInt, "0" },
    { "Blue.Scan_devs.Scan_nums", kInt, "10" },
    { "Blue.Scan_devs.Rssi", kInt, "-80" },
    { "Blue.Scan_devs.Key_name", kText, "BRIXA" },
    { "Blue.Master_devinfo.Mst_nums", kInt, "1" },
    { "Serial.Baudrate", kInt, "115200" },
    { "Serial.Stopbits", kInt, "1" },
    { "Serial.Word_length", kInt, "8" },
    { "Serial.Parity", kInt, "0" },
};

// Only entry 0 of the ten has a name, address and status 1; the rest are empty with status 0.
const std::vector<Row> kBlueScanned = {
    { "Blue.Scan_devs.Device_infos_Table.Device_info{n}.Scan_dev_Name", kText, "BLE-SENSOR-1|" },
    { "Blue.Scan_devs.Device_infos_Table.Device_info{n}.Scan_dev_Mac", kText, "C4:7F:51:00:00:01|" },
    { "Blue.Scan_devs.Device_infos_Table.Device_info{n}.Status", kInt, "1|0" },
};

// Likewise only master 0 is filled in.
const std::vector<Row> kBlueMasters = {
    { "Blue.Master_devinfo.Mst_infos_Table.Mst_info{n}.Mst_dev_Name", kText, "BLE-MASTER|" },
    { "Blue.Master_devinfo.Mst_infos_Table.Mst_info{n}.Mst_dev_Mac", kText, "C4:7F:51:00:01:00|" },
};

// One per channel in the Blue family's two-item block, each with a retry count of 3.
const std::vector<Row> kBlueConverters = {
    { "Convert.Convert{n}.ConvertMode", kInt, "0" },
    { "Convert.Convert{n}.PktMsgNum", kInt, "1" },
    { "Convert.Convert{n}.PktTimeout", kInt, "0" },
    { "Convert.Convert{n}.RcvBufMode", kInt, "0" },
    { "Convert.Convert{n}.Retry_num", kInt, "3" },
};

// Periodic message 1 of channel 1 is sent; filter 1 of channel 1 passes 0x100-0x1FF.
const std::vector<Override> kChannelOneExtras = {
    { "CAN.CAN0.PSend.Enable", kInt, "1" },
    { "CAN.CAN0.PSend.Table.Msg0.Enable", kInt, "1" },
    { "CAN.CAN0.PSend.Table.Msg0.MsgData", kIntArray, "17,34,51,68,85,102,119,136" },
    { "CAN.CAN0.PSend.Table.Msg1.MsgData", kIntArray, "1,2,3,4" },
};

const std::vector<Override> kFdnFilterExtras = {
    { "CAN.CAN0.Filter.Table.Filter0.Enable", kInt, "1" },
    { "CAN.CAN0.Filter.Table.Filter0.Start", kInt, "256" },
    { "CAN.CAN0.Filter.Table.Filter0.End", kInt, "511" },
};

// Takes the first list by value, so appending leaves the shared constants untouched.
std::vector<Override> joined(std::vector<Override> a, const std::vector<Override>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<FamilyDocument>& familyDocuments()
{
    // Each entry gives type, blocks, one timing per channel index and overrides. 96 has two
    // channels with per-channel filter tables and 18 converters; 106 four channels with 32 rules
    // and 18 forwarders; 100 one channel with Wi-Fi members and no overrides; 112 two channels
    // with Blue and Serial members at a clock of 60, where 60 / (8 × 15) = 500 kbit/s nominal and
    // 60 / (2 × 15) = 2 Mbit/s data.
    static const std::vector<FamilyDocument> kDocuments = {
        { 96,
            { { kNameAndPassword }, { kCanCore, 2 }, { kCanTiming, 2 },
                { { { "CAN.CAN{n}.Filter.Mode", kInt, "0" } }, 2 }, { kFdnFilters, 2, 16 }, { kCanSend, 2 },
                { kCanMessages, 2, 32 }, { kNic }, { kFdnConverters, 18 }, { kFdnCarNet }, { kCloud } },
            { k500k2M, kUnconfiguredChannel }, joined(kChannelOneExtras, kFdnFilterExtras) },
        { 106,
            { { kNameAndPassword }, { kCanCore, 4 }, { kCanTiming, 4 }, { kCanSend, 4 }, { kCanMessages, 4, 32 },
                { { { "Filter.Enable", kInt, "1" }, { "Filter.Whitelist", kInt, "0" } } }, { kRules, 32 }, { kNic },
                { kForwarders, 18 }, { kCloud } },
            { k500k2M, k1M5M, k250k1M, kUnconfiguredChannel }, kChannelOneExtras },
        { 100, { { kWifi }, { kWifiFilters, 6 }, { kWifiDestinations, 6 } }, { k500k2M }, {} },
        { 112,
            { { kBlueIdentity }, { kBlueCan, 2 }, { kCanTiming, 2 }, { kBlueFilters, 2, 16 }, { kBlue },
                { kBlueScanned, 10 }, { kBlueMasters, 10 },
                { { { "Blue.Mac_list.Mac{n}", kText, "C4:7F:51:00:00:01|" } }, 5 }, { kBlueConverters, 2 } },
            { { 1, 60, { 11, 3, 3, 8 }, { 11, 3, 3, 2 } }, { 0, 60, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } }, {} },
    };
    return kDocuments;
}

} // namespace

const FamilyDocument* findFamilyDocument(int type)
{
    // Linear search by type; the first match wins and an unknown type gives null.
    for (const auto& d : familyDocuments())
        if (d.type == type)
            return &d;
    return nullptr;
}

// Base information rows, visible outside so baseDocument can use them for any family; besides the
// identity words, the version members are fixed text.
const std::vector<Row> kBaseInformation = {
    { "DevType", kInt, "$type" },
    { "Model", kText, "$model" },
    { "Firmware", kText, "$firmware" },
    { "Hardware", kText, "$hardware" },
    { "SN", kText, "$serial" },
    { "Uboot", kText, "U-Boot 2019.04" },
    { "Kernel", kText, "4.19.232" },
    { "Rootfs", kText, "V1.0.6" },
    { "CloudSN", kText, "$cloudSerial" },
    { "Fpga", kText, "V1.0.2" },
};

} // namespace gatewaysim
