#include "reply_helpers.h"

namespace radiosim {

Bytes configHead(uint8_t command)
{
    return { 0xAB, 0xBC, 0xCD, command };
}

Bytes extensionHead(uint8_t command)
{
    return { 0xDE, 0xDF, 0xEF, command };
}

std::string sizeNote(const char* what, size_t bytes)
{
    return std::string(what) + " " + std::to_string(bytes) + " bytes";
}

Response confirmationAfterFlashing(Bytes bytes, std::optional<size_t> statusAt, bool commonFrame)
{
    Response response = Response::reply(std::move(bytes), statusAt);
    response.writes.front().gapMs = kFlashingMs;
    response.writes.front().commonFrame = commonFrame;
    return response;
}

uint8_t switchCommand(bool& setting, uint8_t mode, uint8_t value, bool locked)
{
    if (mode == 0x00)
        return kStatusOk;
    if (mode != 0x01 || locked)
        return kStatusFail;
    setting = value != 0;
    return kStatusOk;
}

} // namespace radiosim
