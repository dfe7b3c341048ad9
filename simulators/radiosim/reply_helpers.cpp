/*
 * Builds the reply pieces shared by the module families: fixed three-byte headers, replies that
 * echo the start of the request and end in a status byte, answers for on/off switches, and a
 * firmware receiver that hands over the image and confirms afterwards.
 */
#include "reply_helpers.h"

#include "sha256.h"
#include "xmodem.h"

namespace radiosim {

Bytes configHead(uint8_t command)
{
    return { 0xAB, 0xBC, 0xCD, command };
}

Bytes extensionHead(uint8_t command)
{
    return { 0xDE, 0xDF, 0xEF, command };
}

std::string imageNote(const char* what, std::span<const uint8_t> image)
{
    return std::string(what) + " " + std::to_string(image.size()) + " bytes sha256 " + sha256Hex(image);
}

Response echoReply(std::span<const uint8_t> request, size_t echoed, uint8_t status, std::span<const uint8_t> body)
{
    // Precondition: echoed is at most request.size(). The status byte always comes last, and its
    // index is recorded so that a failure fault can change it.
    Bytes reply(request.begin(), request.begin() + static_cast<long>(echoed));
    append(reply, body);
    reply.push_back(status);
    size_t statusAt = reply.size() - 1;
    return Response::reply(std::move(reply), statusAt);
}

namespace {

uint8_t switchCommand(bool& setting, uint8_t mode, uint8_t value, bool locked)
{
    if (mode == 0x00)
        return kStatusOk;
    // Any mode other than read or write, and any write while locked, fails and leaves the setting
    // as it was.
    if (mode != 0x01 || locked)
        return kStatusFail;
    setting = value != 0;
    return kStatusOk;
}

} // namespace

Response switchReply(std::span<const uint8_t> request, size_t at, bool& setting, bool locked)
{
    // The request must hold at least at + 2 bytes.
    uint8_t status = switchCommand(setting, request[at], request[at + 1], locked);
    // The value is read after the command runs, so a successful write reports the new state and a
    // failed one the old state.
    uint8_t value = setting ? 1 : 0;
    return echoReply(request, at, status, std::span(&value, 1));
}

std::unique_ptr<Transfer> firmwareReceiver(bool crc, std::function<void(Bytes)> keep, ReplyWrite confirmation)
{
    return std::make_unique<XmodemReceiver>(
        crc, kFirstStartDelayMs, [keep = std::move(keep), confirmation](Bytes image, TransferIo& io) {
            std::string note = imageNote("firmware", image);
            keep(std::move(image));
            Response response;
            response.writes.push_back(confirmation);
            // The confirmation waits kFlashingMs, 50 ms, before it is written, and the note is
            // logged with it.
            response.writes.front().gapMs = kFlashingMs;
            io.reply(std::move(response), note);
        });
}

} // namespace radiosim
