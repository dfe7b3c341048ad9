// Firmware upgrades (SwiftBee D7, QorMesh F1 then F2), backup (FA) and restore (FB).
#include "zigbee_responder.h"

#include "diagnostics.h"
#include "reply_helpers.h"
#include "xmodem.h"

namespace radiosim {

namespace {

} // namespace

// The module takes the file, keeps it, and confirms once it has it all.
std::unique_ptr<Transfer> ZigbeeResponder::receiveFirmware(ZigbeeModule& target, Bytes confirmation, size_t statusAt)
{
    size_t index = static_cast<size_t>(&target - m_modules.data());
    return std::make_unique<XmodemReceiver>(m_options.xmodemCrc, kFirstStartDelayMs,
        [this, index, confirmation = std::move(confirmation), statusAt](Bytes image, TransferIo& io) {
            ZigbeeModule& module = m_modules.at(index);
            module.upgradeMode = false;
            m_lastImage = image;
            size_t size = image.size();
            module.firmwareImage = std::move(image);
            io.reply(confirmationAfterFlashing(confirmation, statusAt, false), sizeNote("firmware", size));
        });
}

Response ZigbeeResponder::firmwareSwiftBee(Request request, ZigbeeModule& target)
{
    if (be16(request, 6) != target.typeCode()) {
        diagnostic("firmware upgrade with type code " + std::to_string(be16(request, 6)) + " ignored");
        return Response::none();
    }
    Bytes confirmation = configHead(0xD7);
    confirmation.push_back(kStatusOk);
    Response response;
    response.transfer = receiveFirmware(target, std::move(confirmation), 4);
    return response;
}

Response ZigbeeResponder::enterUpgrade(Request request, ZigbeeModule& target)
{
    target.upgradeMode = true;
    Bytes reply = configHead(0xF1);
    append(reply, request.subspan(4, 2));
    reply.push_back(kStatusOk);
    return Response::reply(std::move(reply), 6);
}

// Only after F1: otherwise the module refuses at once.
Response ZigbeeResponder::startUpgrade(Request request, ZigbeeModule& target)
{
    Bytes reply = configHead(0xF2);
    append(reply, request.subspan(4, 2));
    if (!target.upgradeMode) {
        reply.push_back(kStatusFail);
        return Response::reply(std::move(reply), 6);
    }
    reply.push_back(kStatusOk);
    Response response;
    response.transfer = receiveFirmware(target, std::move(reply), 6);
    return response;
}

// Announces the size, then sends the backup image when the reader asks for it.
Response ZigbeeResponder::backup(Request request, ZigbeeModule& target)
{
    const Bytes& image = target.backupImage;
    Bytes reply = configHead(0xFA);
    append(reply, request.subspan(4, 2));
    appendBe16(reply, static_cast<uint16_t>(image.size() >> 16));
    appendBe16(reply, static_cast<uint16_t>(image.size()));
    reply.push_back(kStatusOk);
    Response response = Response::reply(std::move(reply), 10);
    if (!image.empty()) {
        size_t size = image.size();
        response.transfer = std::make_unique<XmodemSender>(
            image, m_options.backupBlockSize, [size](TransferIo& io) { io.note(sizeNote("backup", size)); });
    }
    return response;
}

Response ZigbeeResponder::restore(Request request, ZigbeeModule& target)
{
    Bytes reply = configHead(0xFB);
    append(reply, request.subspan(4, 2));
    reply.push_back(target.locked() ? kStatusFail : kStatusOk);
    Response response = Response::reply(std::move(reply), 6);
    if (target.locked())
        return response;
    response.transfer = std::make_unique<XmodemReceiver>(
        m_options.xmodemCrc, kFirstStartDelayMs, [this](Bytes image, TransferIo& io) {
            size_t size = image.size();
            m_lastImage = image;
            local().backupImage = std::move(image);
            io.reply(Response::none(), sizeNote("restore", size));
        });
    return response;
}

} // namespace radiosim
