/*
 * Maps each PropertyId to the element name of that property in the descriptor files, by indexing a
 * fixed table.
 */
#include "property/PropertyIds.h"

#include <array>

namespace radiocore {

namespace {
// Entry i is the name of id i, so names must stay in enum order. A list longer than
// kPropertyIdCount fails to compile; a shorter one leaves trailing empty views.
constexpr std::array<std::string_view, kPropertyIdCount> kNames = {
    "DevType",
    "FirwVer",
    "DevName",
    "Password",
    "WorkType",
    "WorkType_QorMesh",
    "Channel",
    "PanId",
    "MyAddr",
    "MyMAC",
    "DstAddr",
    "DstMAC",
    "PowerLevel",
    "PowerLevel_QorMesh",
    "SendRetryNum",
    "SendRetrySpace",
    "BaudRate",
    "BaudRate_QorMesh",
    "DataBit",
    "ParityBit",
    "StopBit",
    "SendMode",
    "RecvModeDataFmt",
    "SendModeTransmit",
    "SendModeWithMac",
    "SendModeDest",
    "SendModeUnicastDataFmt",
    "SerialInterval_QorMesh",
    "DestGroup",
    "SleepTime",
    "RecDelayTime",
    "TransmitDelayTime",
    "router_max_ttl",
    "temp_router_max_ttl",
    "dev_find_router_timeout",
    "message_timeout",
    "short_tran_timeout",
    "short_tran_retry_num",
    "temp_minrssi",
    "temp_optrssi",
    "router_forward_timeout",
    "router_forward_retry_num",
    "DevID",
    "AiryRate",
    "SerialInterval",
    "DevStatus",
    "WorkModeLoRa",
    "Channel_KR650VA",
    "Channel_TRM57X",
    "PowerLevel_TRM57X",
    "FirwVer_Common",
    "DataMode",
    "DevStatus_TRM57X",
    "SerialInterval_TRM57X",
};
} // namespace

std::string_view propertyName(int id)
{
    // Ids outside 0 to 53, such as -1 or 54, give an empty view; id 6 gives "Channel".
    if (id < 0 || id >= kPropertyIdCount)
        return {};
    return kNames[static_cast<size_t>(id)];
}

} // namespace radiocore
