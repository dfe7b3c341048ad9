#pragma once

#include <string_view>

namespace radiocore {

// Property ids shared by every device family; the name is the element name of
// the property in the descriptor files.
enum PropertyId : int {
    kPropDevType = 0,
    kPropFirwVer = 1,
    kPropDevName = 2,
    kPropPassword = 3,
    kPropWorkType = 4,
    kPropWorkTypeQorMesh = 5,
    kPropChannel = 6,
    kPropPanId = 7,
    kPropMyAddr = 8,
    kPropMyMac = 9,
    kPropDstAddr = 10,
    kPropDstMac = 11,
    kPropPowerLevel = 12,
    kPropPowerLevelQorMesh = 13,
    kPropSendRetryNum = 14,
    kPropSendRetrySpace = 15,
    kPropBaudRate = 16,
    kPropBaudRateQorMesh = 17,
    kPropDataBit = 18,
    kPropParityBit = 19,
    kPropStopBit = 20,
    kPropSendMode = 21,
    kPropRecvModeDataFmt = 22,
    kPropSendModeTransmit = 23,
    kPropSendModeWithMac = 24,
    kPropSendModeDest = 25,
    kPropSendModeUnicastDataFmt = 26,
    kPropSerialIntervalQorMesh = 27,
    kPropDestGroup = 28,
    kPropSleepTime = 29,
    kPropRecDelayTime = 30,
    kPropTransmitDelayTime = 31,
    kPropRouterMaxTtl = 32,
    kPropTempRouterMaxTtl = 33,
    kPropDevFindRouterTimeout = 34,
    kPropMessageTimeout = 35,
    kPropShortTranTimeout = 36,
    kPropShortTranRetryNum = 37,
    kPropTempMinRssi = 38,
    kPropTempOptRssi = 39,
    kPropRouterForwardTimeout = 40,
    kPropRouterForwardRetryNum = 41,
    kPropDevId = 42,
    kPropAiryRate = 43,
    kPropSerialInterval = 44,
    kPropDevStatus = 45,
    kPropWorkModeLoRa = 46,
    kPropChannelKR650VA = 47,
    kPropChannelTRM57X = 48,
    kPropPowerLevelTRM57X = 49,
    kPropFirwVerCommon = 50,
    kPropDataMode = 51,
    kPropDevStatusTRM57X = 52,
    kPropSerialIntervalTRM57X = 53,
};

constexpr int kPropertyIdCount = 54;

// The element name of a property id; empty for ids outside the table.
std::string_view propertyName(int id);

} // namespace radiocore
