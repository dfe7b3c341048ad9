#pragma once

namespace lansetup {

// Codes a device keeps internally; the exports translate them with toApiResult.
enum ResultCode : int {
    kSuccess = 0,
    kInternalError = 1,
    kBadParameter = 2,
    kCommunicationError = 3,
    kNotConnected = 4,
    kResponseFailed = 5,
    kModelNotSupported = 6,
    kNotLoaded = 7,
    kNoSuchProperty = 8,
    kPasswordWrong = 9,
    kParseError = 10,
    kNotSupported = 11,
    kUpgradeFileError = 12,
    kSerialOpenFailed = 13,
    kStopped = 14,
    kCloudUnavailable = 15,
    kCloudError2 = 16,
    kCloudError4 = 17,
    kCloudError3 = 18,
};

// Internal 2..14 pass unchanged, 15..18 become 51..54, anything else is 1.
int toApiResult(int internalCode);

} // namespace lansetup
