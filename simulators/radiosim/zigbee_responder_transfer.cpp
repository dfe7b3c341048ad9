// Firmware upgrades (SwiftBee D7, QorMesh F1 then F2), backup (FA) and restore (FB).
#include "zigbee_responder.h"

#include "diagnostics.h"
#include "xmodem.h"

namespace radiosim {

// The module takes the file, keeps it, and confirms once it has it all.
std::unique_ptr<Transfer> ZigbeeResponder::receiveFirmware(ZigbeeModule& target, ReplyWrite confirmation)
{
    size_t index = static_cast<size_t>(&target - m_modules.data());
    auto keep = [this, index](Bytes image) {
        ZigbeeModule& module = m_modules.at(index);
        module.upgradeMode = false;
        m_lastImage = image;
        module.firmwareImage = std::move(image);
    };
    return firmwareReceiver(m_options.xmodemCrc, keep, std::move(confirmation));
}

Response ZigbeeResponder::firmwareSwiftBee(Request request, ZigbeeModule& target)
{
    if (be16(request, 6) != target.typeCode()) {
        diagnostic("firmware upgrade with type code " + std::to_string(be16(request, 6)) + " ignored");
        return Response::none();
    }
    Response response;
    response.transfer = receiveFirmware(target, echoReply(request, 4, kStatusOk).writes.front());
    return response;
}

Response ZigbeeResponder::enterUpgrade(Request request, ZigbeeModule& target)
{
    target.upgradeMode = true;
    return echoReply(request, 6, kStatusOk);
}

// Only after F1: otherwise the module refuses at once.
Response ZigbeeResponder::startUpgrade(Request request, ZigbeeModule& target)
{
    if (!target.upgradeMode)
        return echoReply(request, 6, kStatusFail);
    Response response;
    response.transfer = receiveFirmware(target, echoReply(request, 6, kStatusOk).writes.front());
    return response;
}

// Announces the size, then sends the backup image when the reader asks for it.
Response ZigbeeResponder::backup(Request request, ZigbeeModule& target)
{
    const Bytes& image = target.backupImage;
    Bytes size(4);
    writeBe(size, 0, 4, static_cast<uint32_t>(image.size()));
    Response response = echoReply(request, 6, kStatusOk, size);
    if (!image.empty()) {
        response.transfer = std::make_unique<XmodemSender>(
            image, m_options.backupBlockSize, [note = imageNote("backup", image)](TransferIo& io) { io.note(note); });
    }
    return response;
}

Response ZigbeeResponder::restore(Request request, ZigbeeModule& target)
{
    if (target.locked())
        return echoReply(request, 6, kStatusFail);
    Response response = echoReply(request, 6, kStatusOk);
    auto keep = [this](Bytes image, TransferIo& io) {
        std::string note = imageNote("restore", image);
        m_lastImage = image;
        local().backupImage = std::move(image);
        io.reply(Response::none(), note);
    };
    response.transfer = std::make_unique<XmodemReceiver>(m_options.xmodemCrc, kFirstStartDelayMs, keep);
    return response;
}

} // namespace radiosim
