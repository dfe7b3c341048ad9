/*
 * Translates internal codes for the exports with two range checks; kSuccess (0) lies in neither
 * range and comes out as kInternalError (1).
 */
#include "api/ResultCode.h"

namespace lansetup {

int toApiResult(int internalCode)
{
    if (internalCode >= kBadParameter && internalCode <= kStopped)
        return internalCode;
    if (internalCode >= kCloudUnavailable && internalCode <= kCloudError3)
        return internalCode - kCloudUnavailable + 51;
    return kInternalError;
}

} // namespace lansetup
