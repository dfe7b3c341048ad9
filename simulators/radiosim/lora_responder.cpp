/*
 * Simulates a LoRa module network in which each module is a 72-byte block laid out by kFields,
 * with requests dispatched through two fixed tables, one for configuration frames and one for
 * extension frames, keyed by the command byte at offset 3. handle picks the table by frame kind,
 * chooses the target module (the local one, or the module addressed by bytes 4 and 5 when
 * reachable returns it), and runs the matching member handler through answerFrom. Handlers read
 * and change the target's block and flags, or temporary settings kept in the responder itself
 * (channel, air rate, send mode, destination).
 */
#include "lora_responder.h"

#include "diagnostics.h"
#include "json_object.h"
#include "reply_helpers.h"

#include <algorithm>

namespace radiosim {

namespace {

// Whole block as returned by D1 and as sized for readModules.
constexpr size_t kBlockSize = 72;
// A D3 request carries these at bytes 6 to 72, so its 74 bytes are a 4-byte head, 2 address bytes,
// 67 block bytes and one more.
constexpr size_t kWrittenBytes = 67; // a write carries block bytes 0 to 66
// write skips them, copying request bytes 14 to 72 into block bytes 8 to 66, which is 59 bytes.
constexpr size_t kDeviceIdSize = 8; // the hardware's: a write leaves it
// A search record is 10 bytes (4 head, 2 address, channel, air rate, 2 protocol type), so 12
// records make 120 bytes, within one 128-byte read.
constexpr size_t kRecordsPerWrite = 12; // the reader takes 128 bytes at a time

constexpr FieldKind N = FieldKind::Number;

// Name, byte offset, size and kind of each block field. Bytes 45 and 65 belong to no field, and
// devStatus, protocolType and firmware lie at 67 to 71, beyond what a write carries, so a write
// never changes them.
constexpr FieldDef kFields[] = {
    { "deviceId", 0, 8, FieldKind::Hex },
    { "name", 8, 16, FieldKind::Text },
    { "password", 24, 16, FieldKind::Text },
    { "workType", 40, 1, N },
    { "workMode", 41, 1, N },
    { "channel", 42, 1, N },
    { "airRate", 43, 1, N },
    { "power", 44, 1, N },
    { "panId", 46, 2, N },
    { "address", 48, 2, N },
    { "destAddr", 50, 2, N },
    { "retryNum", 52, 1, N },
    { "retryInterval", 53, 1, N },
    { "sleepTime", 54, 4, N },
    { "transmitDelay", 58, 2, N },
    { "baudRate", 60, 1, N },
    { "dataBits", 61, 1, N },
    { "stopBits", 62, 1, N },
    { "parity", 63, 1, N },
    { "serialInterval", 64, 1, N },
    { "sendMode", 66, 1, N },
    { "devStatus", 67, 1, N },
    { "protocolType", 68, 2, N },
    { "firmware", 70, 2, N },
};

// Given to readModules as defaults for modules; 16-bit values are written as hex texts, which
// JsonObject reads as numbers.
constexpr const char* kDefaults = R"({"name": "LoRa", "password": "40517", "channel": 23, "airRate": 2,
                                      "protocolType": "0x0100", "firmware": "0x0100"})";

} // namespace

// clang-format off
const LoraResponder::Command LoraResponder::kConfigCommands[] = {
    {0xD1, 5, false, &LoraResponder::readLocal},
    {0xD2, 7, true, &LoraResponder::readRemote},
    {0xD3, 74, true, &LoraResponder::write},
    {0xD6, 7, true, &LoraResponder::reset},
    {0xD7, 7, true, &LoraResponder::factoryReset},
    {0xD8, 9, true, &LoraResponder::recvWithSource},
    {0xD9, 9, true, &LoraResponder::sendWithDest},
    {0xDA, 9, true, &LoraResponder::prepareUpgrade},
    {0xDB, 9, true, &LoraResponder::startUpgrade},
    {0xD5, 5, false, &LoraResponder::search},
    {0xE5, 8, false, &LoraResponder::adHoc},
    {0xF9, 9, true, &LoraResponder::passwordSwitch},
    {0xFA, 24, true, &LoraResponder::login},
};

// Searched only for extension frames, so codes D1, D3 and DB here do not clash with the same codes
// in the configuration table.
const LoraResponder::Command LoraResponder::kExtensionCommands[] = {
    {0xD1, 6, false, &LoraResponder::tempChannel},
    {0xDB, 5, false, &LoraResponder::tempSendMode},
    {0xD3, 6, false, &LoraResponder::tempDestination},
    {0xDC, 6, true, &LoraResponder::signal},
};
// clang-format on

LoraResponder::LoraResponder(std::vector<BlockModule> modules, NetworkOptions options)
    : BlockNetwork(std::move(modules), options)
{
}

std::unique_ptr<LoraResponder> LoraResponder::fromScenario(JsonObject& root, const NetworkOptions& options)
{
    return std::make_unique<LoraResponder>(readModules(root, kFields, kBlockSize, kDefaults, options), options);
}

bool LoraResponder::accepts(FrameKind kind) const
{
    // Frames of any other kind are declined by this responder.
    return kind == FrameKind::Config || kind == FrameKind::Extension;
}

// Linear search where the first match wins; codes are unique within each table, and any kind other
// than Config uses the extension table.
const LoraResponder::Command* LoraResponder::findCommand(FrameKind kind, uint8_t code)
{
    std::span<const Command> table = kind == FrameKind::Config ? std::span<const Command>(kConfigCommands)
                                                               : std::span<const Command>(kExtensionCommands);
    auto it = std::find_if(table.begin(), table.end(), [code](const Command& c) { return c.code == code; });
    return it == table.end() ? nullptr : &*it;
}

LengthAnswer LoraResponder::requestLength(FrameKind kind, std::span<const uint8_t> bytes) const
{
    // The command code sits at offset 3 after the three header bytes, so bytes must hold at least
    // four; an unknown code leaves the length unknown.
    const Command* command = findCommand(kind, bytes[3]);
    return command ? LengthAnswer::known(command->length) : LengthAnswer::unknown();
}

Response LoraResponder::handle(const Frame& frame, uint64_t nowMs)
{
    // Stored for signal, whose handler gets no time parameter.
    m_now = nowMs;
    // Bytes that formed no frame are passed on as transparent data rather than dropped.
    if (frame.kind == FrameKind::Junk)
        return transparentData(frame.bytes);
    if (frame.malformed)
        return Response::none();
    const Command* command = findCommand(frame.kind, frame.bytes[3]);
    if (!command) {
        diagnostic("unknown command " + hexText(std::span(frame.bytes).first(4)) + ": no answer");
        return Response::none();
    }
    // For addressed commands, bytes 4 and 5 form a big-endian module address; the others always
    // act on the local module.
    BlockModule* target = command->addressed ? reachable(be16(frame.bytes, 4)) : &local();
    if (!target) {
        diagnostic("no module " + std::to_string(be16(frame.bytes, 4)) + " on channel " + std::to_string(m_channel)
            + ", air rate " + std::to_string(m_airRate));
        return Response::none();
    }
    // The first four request bytes label the exchange for answerFrom, and the handler runs inside
    // its lambda.
    return answerFrom(*target, hexText(std::span(frame.bytes).first(4)),
        [&] { return (this->*command->handler)(frame.bytes, *target); });
}

Response LoraResponder::readLocal(Request, BlockModule& target)
{
    // Head D1 followed by all 72 block bytes.
    Bytes reply = configHead(0xD1);
    append(reply, target.block);
    return Response::reply(std::move(reply));
}

// The remote form leaves out the device status (block byte 67).
Response LoraResponder::readRemote(Request request, BlockModule& target)
{
    std::span<const uint8_t> block(target.block);
    Bytes reply = configHead(0xD2);
    append(reply, request.subspan(4, 2));
    // With block bytes 0 to 66 here and 68 to 71 next, the reply carries 71 block bytes after the
    // two address bytes.
    append(reply, block.first(67));
    append(reply, block.subspan(68, 4));
    return Response::reply(std::move(reply));
}

Response LoraResponder::write(Request request, BlockModule& target)
{
    // A locked module answers with failure and keeps its block.
    if (target.locked())
        return echoReply(request, 6, kStatusFail);
    std::copy_n(
        request.begin() + 6 + kDeviceIdSize, kWrittenBytes - kDeviceIdSize, target.block.begin() + kDeviceIdSize);
    if (isLocal(target))
        followLocalSettings();
    return echoReply(request, 6, kStatusOk);
}

Response LoraResponder::reset(Request request, BlockModule& target)
{
    restart(target);
    return echoReply(request, 6, kStatusOk);
}

Response LoraResponder::factoryReset(Request request, BlockModule& target)
{
    if (target.locked())
        return echoReply(request, 6, kStatusFail);
    // Assigning through a BlockSettings reference copies only that base part from factory; members
    // that BlockModule adds keep their values.
    static_cast<BlockSettings&>(target) = target.factory;
    restart(target);
    return echoReply(request, 6, kStatusOk);
}

// The three switch commands share switchReply, passing the flag to act on and whether the module
// is locked.
Response LoraResponder::recvWithSource(Request request, BlockModule& target)
{
    return switchReply(request, 6, target.recvWithSource, target.locked());
}

Response LoraResponder::sendWithDest(Request request, BlockModule& target)
{
    return switchReply(request, 6, target.sendWithDest, target.locked());
}

Response LoraResponder::passwordSwitch(Request request, BlockModule& target)
{
    return switchReply(request, 6, target.passwordEnabled, target.locked());
}

// 01 and 16 password bytes log in; 00 asks whether logged in.
Response LoraResponder::login(Request request, BlockModule& target)
{
    // Query form: OK when the module is not locked, whatever bytes follow.
    if (request[6] == 0x00)
        return echoReply(request, 6, target.locked() ? kStatusFail : kStatusOk);
    Bytes given(request.begin() + 7, request.begin() + 23);
    // The stored password is zero-padded to 16 bytes, so a five-character password must arrive as
    // those five bytes and eleven zeros.
    Bytes password(16, 0);
    std::string text = target.text("password");
    std::copy(text.begin(), text.end(), password.begin());
    bool accepted = request[6] == 0x01 && given == password;
    // Logging in is sticky: a wrong password never logs a module out.
    target.loggedIn = target.loggedIn || accepted;
    return echoReply(request, 6, accepted ? kStatusOk : kStatusFail);
}

Response LoraResponder::prepareUpgrade(Request request, BlockModule& target)
{
    // Accepted when bytes 6 and 7 equal the module's protocolType; once prepared, a module stays
    // prepared.
    bool accepted = be16(request, 6) == target.number("protocolType");
    target.upgradePrepared = target.upgradePrepared || accepted;
    return echoReply(request, 6, accepted ? kStatusOk : kStatusFail);
}

// A remote module must have been prepared (DA); the reply comes after the file.
Response LoraResponder::startUpgrade(Request request, BlockModule& target)
{
    if (be16(request, 6) != target.number("protocolType") || (!isLocal(target) && !target.upgradePrepared))
        return echoReply(request, 6, kStatusFail);
    Response response;
    // Nothing is written now; the OK echo goes to receiveFirmware as the reply sent after the
    // transfer.
    response.transfer = receiveFirmware(target, echoReply(request, 6, kStatusOk).writes.front());
    return response;
}

// Records: AB BC CD D5, Ah Al, channel, air rate, protocol type (2).
Response LoraResponder::search(Request request, BlockModule&)
{
    Response response;
    size_t inWrite = 0;
    // The local module is not searched; answering is given the remotes in reach and the request
    // label.
    for (BlockModule* m : answering(remotesInReach(), hexText(request.first(4)))) {
        // A new write starts at the first record and after every 12, and each write after the
        // first waits kStreamGapMs; for example, 25 modules give writes of 12, 12 and 1 records.
        if (response.writes.empty() || inWrite == kRecordsPerWrite) {
            response.writes.push_back(ReplyWrite::after(response.writes.empty() ? 0 : kStreamGapMs));
            inWrite = 0;
        }
        Bytes& out = response.writes.back().bytes;
        append(out, configHead(0xD5));
        appendBe16(out, m->address());
        out.push_back(static_cast<uint8_t>(m->channel()));
        out.push_back(m->airRate());
        appendBe16(out, static_cast<uint16_t>(m->number("protocolType")));
        ++inWrite;
    }
    return response;
}

// 01 enable option writes, 00 00 00 reads; the reply carries both and a status.
Response LoraResponder::adHoc(Request request, BlockModule& target)
{
    uint8_t status = kStatusOk;
    // Mode 01 on a locked module falls to the failure branch and changes nothing; any mode other
    // than 00 and 01 also fails.
    if (request[4] == 0x01 && !target.locked()) {
        target.adHocEnable = request[5];
        target.adHocOption = request[6];
    } else if (request[4] != 0x00) {
        status = kStatusFail;
    }
    // Both values are read back after any change and follow the status in the reply.
    const uint8_t values[] = { target.adHocEnable, target.adHocOption };
    return echoReply(request, 4, status, values);
}

Response LoraResponder::tempChannel(Request request, BlockModule&)
{
    // Stored in the responder rather than in any block; these are the channel and air rate named
    // when an addressed module cannot be reached.
    m_channel = request[4];
    m_airRate = request[5];
    return echoReply(request, 4, kStatusOk);
}

Response LoraResponder::tempSendMode(Request request, BlockModule&)
{
    // Kept in the responder like the temporary channel, not in a module's block.
    m_tempMode = request[4];
    return echoReply(request, 4, kStatusOk);
}

Response LoraResponder::tempDestination(Request request, BlockModule&)
{
    m_tempDestination = be16(request, 4);
    return echoReply(request, 4, kStatusOk);
}

Response LoraResponder::signal(Request request, BlockModule& target)
{
    // Reading for the addressed module at the time handle recorded, sent as one byte after the
    // status.
    uint8_t value = static_cast<uint8_t>(remoteRssi(target, m_now));
    return echoReply(request, 4, kStatusOk, std::span(&value, 1));
}

} // namespace radiosim
