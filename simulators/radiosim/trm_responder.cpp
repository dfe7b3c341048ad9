/*
 * Answers TRM57x common frames for a simulated network of modules, each keeping its settings in a
 * 110-byte image laid out by kFields and seeded from kDefaults. requestLength tells the frame
 * parser how long a request is. handle then parses the request and picks the target module: no
 * address means the local module, two bytes mean a remote one. It looks the command code up first
 * in kParameters, then in kCommands. Handlers read or change the module's image and settings, and
 * they answer through reply and frameFrom, which echo the request's flags and command.
 */
#include "trm_responder.h"

#include "diagnostics.h"
#include "json_object.h"
#include "reply_helpers.h"

#include <algorithm>

namespace radiosim {

namespace {

constexpr size_t kImageSize = 110;
// A request whose length field exceeds this is reported invalid by requestLength.
constexpr size_t kMaxPayload = 4096;
// Request flags: parameter handlers read on 0x00, set a temporary value on 0x01 and store into the
// image on 0x03; other values fail a write.
constexpr uint8_t kFlagsQuery = 0x00;
constexpr uint8_t kFlagsExecute = 0x01;
constexpr uint8_t kFlagsWrite = 0x03;
// Address-info byte of a reply from a remote module, whose two-byte address follows it.
constexpr uint8_t kAddressInfo16 = 0x22;
constexpr uint32_t kFirstAnswerMs = 50;

constexpr FieldKind N = FieldKind::NumberLe;

// Field layout of the image for readModules; offsets 69 to 74, 78 to 83, 93, 94 and 100 lie in no
// named field.
constexpr FieldDef kFields[] = {
    { "protocolType", 0, 2, N },
    { "mac", 2, 8, FieldKind::Mac },
    { "firmwareVersion", 10, 16, FieldKind::Text },
    { "name", 26, 16, FieldKind::Text },
    { "password", 42, 16, FieldKind::Text },
    { "deviceType", 58, 1, N },
    { "workMode", 59, 1, N },
    { "channel", 60, 2, N },
    { "airRate", 62, 1, N },
    { "power", 63, 1, N },
    { "networkId", 64, 2, N },
    { "addressInfo", 66, 1, N },
    { "address", 67, 2, N },
    { "destInfo", 75, 1, N },
    { "destAddr", 76, 2, N },
    { "retryNum", 84, 1, N },
    { "retryInterval", 85, 4, N },
    { "sleepTime", 89, 4, N },
    { "baudRate", 95, 1, N },
    { "dataBits", 96, 1, N },
    { "stopBits", 97, 1, N },
    { "parity", 98, 1, N },
    { "frameInterval", 99, 1, N },
    { "dataMode", 101, 1, N },
    { "heartbeat", 102, 7, FieldKind::Hex },
    { "runStatus", 109, 1, N },
};

constexpr const char* kDefaults = R"({"protocolType": "0x0102", "firmwareVersion": "TRM57x V1.0.0", "name": "TRM57x",
                                      "channel": 16, "airRate": 3, "addressInfo": "0x22", "destInfo": "0x22",
                                      "destAddr": "0xFFFF"})";

// The parameters the module keeps, as in the device's command table.
constexpr TrmResponder::Parameter kParameters[] = {
    { 0x00, 0, 2, false },
    { 0x01, 2, 8, false },
    { 0x03, 10, 16, false },
    { 0x04, 26, 16, true },
    { 0x05, 42, 16, true },
    { 0x06, 66, 3, true },
    { 0x07, 60, 2, true },
    { 0x08, 63, 1, true },
    { 0x09, 101, 1, true },
    { 0x0A, 95, 4, true },
    { 0x0B, 58, 1, true },
    { 0x0C, 102, 7, true },
    { 0x40, 62, 1, true },
    { 0x41, 64, 2, true },
    { 0x42, 75, 3, true },
    { 0x43, 99, 1, true },
    { 0x44, 84, 1, true },
    { 0x45, 85, 4, true },
    { 0x46, 89, 4, true },
    { 0x47, 59, 1, true },
    { 0x48, 109, 1, true },
};

// Linear search; a null result sends handle on to kCommands. Parameter codes end at 0x48 and
// command codes start at 0x80, so no code is in both tables.
const TrmResponder::Parameter* findParameter(uint8_t code)
{
    auto it = std::find_if(std::begin(kParameters), std::end(kParameters),
        [code](const TrmResponder::Parameter& p) { return p.code == code; });
    return it == std::end(kParameters) ? nullptr : &*it;
}

// Protection is on exactly while the module has a password.
void followPassword(BlockModule& module)
{
    module.passwordEnabled = !module.text("password").empty();
}

} // namespace

// clang-format off
const TrmResponder::Command TrmResponder::kCommands[] = {
    {0x80, &TrmResponder::readAll},
    {0x82, &TrmResponder::reset},
    {0x83, &TrmResponder::factoryReset},
    {0x85, &TrmResponder::signal},
    {0x8A, &TrmResponder::search},
    {0x8B, &TrmResponder::login},
    {0x8C, &TrmResponder::enableConfig},
    {0xC1, &TrmResponder::adHoc},
    {0xCE, &TrmResponder::enterUpgrade},
    {0xCF, &TrmResponder::upgrade},
    {0xD1, &TrmResponder::sendWithDest},
    {0xD2, &TrmResponder::recvWithSource},
};
// clang-format on

TrmResponder::TrmResponder(std::vector<BlockModule> modules, NetworkOptions options)
    : BlockNetwork(std::move(modules), options)
{
    // The factory copy gets the same protection, so a factory reset restores it as the scenario
    // started.
    for (auto& m : m_modules) {
        followPassword(m);
        m.factory.passwordEnabled = m.passwordEnabled;
    }
}

std::unique_ptr<TrmResponder> TrmResponder::fromScenario(JsonObject& root, const NetworkOptions& options)
{
    return std::make_unique<TrmResponder>(readModules(root, kFields, kImageSize, kDefaults, options), options);
}

void TrmResponder::change(const Json::Value& changes)
{
    // A change may rewrite a password, so protection is recomputed for every module afterwards.
    changeNetwork(changes);
    for (auto& m : m_modules)
        followPassword(m);
}

LengthAnswer TrmResponder::requestLength(FrameKind, std::span<const uint8_t> bytes) const
{
    if (bytes.size() < 4)
        return LengthAnswer::needMore();
    if (bytes[2] != 0x00)
        return LengthAnswer::invalid();
    size_t n = bytes[3] & 0x1F;
    // The two-byte little-endian payload length follows the n address bytes at offset 6 + n, so 8
    // + n bytes must be in before it can be read.
    if (bytes.size() < 8 + n)
        return LengthAnswer::needMore();
    size_t length = readLe(bytes, 6 + n, 2);
    // Eleven fixed bytes plus address and payload: a two-byte address and a four-byte payload give
    // 2 + 4 + 11 = 17.
    return length > kMaxPayload ? LengthAnswer::invalid() : LengthAnswer::known(n + length + 11);
}

Response TrmResponder::handle(const Frame& frame, uint64_t nowMs)
{
    m_now = nowMs;
    if (frame.kind == FrameKind::Junk)
        return transparentData(frame.bytes);
    // A frame marked malformed is not parsed; neither it nor a failed parse gets an answer.
    std::optional<CommonFrame> request = frame.malformed ? std::nullopt : parseCommonFrame(frame.bytes);
    if (!request) {
        diagnostic("frame with a bad sum or shape: no answer");
        return Response::none();
    }
    BlockModule* target = nullptr;
    // No address means the local module; two bytes are looked up among reachable remotes, and any
    // other length leaves target null.
    if (request->address.empty())
        target = &local();
    else if (request->address.size() == 2)
        target = reachable(static_cast<uint16_t>(readLe(request->address, 0, 2)));
    if (!target) {
        diagnostic("no module " + hexText(request->address) + " on channel " + std::to_string(m_channel) + ", air rate "
            + std::to_string(m_airRate));
        return Response::none();
    }
    std::string what = "7E " + hexText(std::span(&request->command, 1));
    // Parameter codes are tried before the command table; the chosen handler runs inside
    // answerFrom.
    if (const Parameter* p = findParameter(request->command))
        return answerFrom(*target, what, [&] { return parameter(*request, *target, *p); });
    for (const auto& c : kCommands) {
        if (c.code == request->command)
            return answerFrom(*target, what, [&] { return (this->*c.handler)(*request, *target); });
    }
    diagnostic("unknown command " + hexText(std::span(&request->command, 1)) + ": no answer");
    return Response::none();
}

// The reply of a module carries its own address when it is a remote module.
Bytes TrmResponder::frameFrom(const CommonFrame& request, const BlockModule& from, Bytes payload, bool success) const
{
    CommonFrame frame;
    // Bits 0x38 of the request's control byte are kept and the result bits are added; only a
    // remote sender adds address info and its address, low byte first.
    frame.control
        = static_cast<uint8_t>((request.control & 0x38) | (success ? kCommonResultSuccess : kCommonResultFailure));
    if (!isLocal(from)) {
        frame.addressInfo = kAddressInfo16;
        frame.address = { static_cast<uint8_t>(from.address()), static_cast<uint8_t>(from.address() >> 8) };
    }
    frame.flags = request.flags;
    frame.command = request.command;
    frame.payload = std::move(payload);
    return buildCommonFrame(frame);
}

Response TrmResponder::reply(const CommonFrame& request, const BlockModule& from, Bytes payload, bool success) const
{
    Response response = Response::reply(frameFrom(request, from, std::move(payload), success));
    // front() relies on Response::reply having made at least one write; that write is marked as a
    // common frame.
    response.writes.front().commonFrame = true;
    return response;
}

Response TrmResponder::parameter(const CommonFrame& request, BlockModule& target, const Parameter& p)
{
    // A parameter may span several fields: 0x0A reads four bytes from offset 95, which are
    // baudRate, dataBits, stopBits and parity.
    if (request.flags == kFlagsQuery)
        return reply(
            request, target, Bytes(target.block.begin() + p.offset, target.block.begin() + p.offset + p.length));
    if (request.flags == kFlagsExecute)
        return temporary(request, target);
    // A write needs the write flags, a writable entry, a payload of exactly the parameter's length
    // and an unlocked module; anything else gets a failure reply with no payload.
    if (request.flags != kFlagsWrite || !p.writable || request.payload.size() != p.length || target.locked())
        return reply(request, target, {}, false);
    std::copy(request.payload.begin(), request.payload.end(), target.block.begin() + p.offset);
    // The write may have changed the password, so protection is recomputed; for the local module
    // followLocalSettings then runs on the new image.
    followPassword(target);
    if (isLocal(target))
        followLocalSettings();
    return reply(request, target);
}

// Settings of the local module that last until the next reset.
Response TrmResponder::temporary(const CommonFrame& request, BlockModule& target)
{
    const Bytes& value = request.payload;
    bool accepted = true;
    // Channel, air rate and 0x09 apply only to the local module. 0x42 works for any module and
    // reads the address from bytes 1 and 2, so payload 22 34 12 sets m_tempDestination to 0x1234.
    // Each needs the parameter's exact length, and nothing is written to the image.
    if (request.command == 0x07 && value.size() == 2 && isLocal(target))
        m_channel = static_cast<uint16_t>(readLe(value, 0, 2));
    else if (request.command == 0x40 && value.size() == 1 && isLocal(target))
        m_airRate = value[0];
    else if (request.command == 0x09 && value.size() == 1 && isLocal(target))
        m_tempMode = value[0];
    else if (request.command == 0x42 && value.size() == 3)
        m_tempDestination = static_cast<uint16_t>(readLe(value, 1, 2));
    else
        accepted = false;
    return reply(request, target, {}, accepted);
}

// Items: code, length (2 bytes, little-endian), value; every parameter.
Response TrmResponder::readAll(const CommonFrame& request, BlockModule& target)
{
    Bytes items;
    for (const auto& p : kParameters) {
        items.push_back(p.code);
        // Every length is under 256, so the high length byte is always zero; the 21 parameters
        // give 95 value bytes and 63 header bytes, 158 in all.
        items.push_back(p.length);
        items.push_back(0x00);
        items.insert(items.end(), target.block.begin() + p.offset, target.block.begin() + p.offset + p.length);
    }
    return reply(request, target, std::move(items));
}

Response TrmResponder::reset(const CommonFrame& request, BlockModule& target)
{
    restart(target);
    return reply(request, target);
}

Response TrmResponder::factoryReset(const CommonFrame& request, BlockModule& target)
{
    if (target.locked())
        return reply(request, target, {}, false);
    // Only the BlockSettings part of the module is replaced by the factory copy; other members
    // keep their values.
    static_cast<BlockSettings&>(target) = target.factory;
    restart(target);
    return reply(request, target);
}

Response TrmResponder::signal(const CommonFrame& request, BlockModule& target)
{
    Bytes value(2);
    writeLe(value, 0, 2, static_cast<uint16_t>(remoteRssi(target, m_now)));
    return reply(request, target, std::move(value));
}

// Every remote module in reach answers with a frame of its own, one after the other.
Response TrmResponder::search(const CommonFrame& request, BlockModule&)
{
    Response response;
    // When answering yields no module, the response has no writes and the host hears nothing.
    for (BlockModule* m : answering(remotesInReach(), "7E 8A")) {
        Bytes record(7);
        writeLe(record, 0, 2, m->channel());
        writeLe(record, 2, 2, m->number("networkId"));
        record[4] = static_cast<uint8_t>(m->number("deviceType"));
        record[5] = m->airRate();
        record[6] = static_cast<uint8_t>(m->number("runStatus"));
        // Each frame is built as coming from its own module, so it carries that module's address.
        ReplyWrite write = ReplyWrite::after(
            response.writes.empty() ? kFirstAnswerMs : kStreamGapMs, frameFrom(request, *m, std::move(record), true));
        write.commonFrame = true;
        response.writes.push_back(std::move(write));
    }
    return response;
}

// Execute: 01 and 16 password bytes; query: 1 byte, non-zero when logged in.
Response TrmResponder::login(const CommonFrame& request, BlockModule& target)
{
    if (request.flags == kFlagsQuery)
        return reply(request, target, { static_cast<uint8_t>(target.locked() ? 0 : 1) });
    // The stored password is zero-padded to 16 bytes and compared with the 16 bytes after the
    // leading 01.
    Bytes password(16, 0);
    std::string text = target.text("password");
    std::copy(text.begin(), text.end(), password.begin());
    const Bytes& given = request.payload;
    bool accepted
        = given.size() == 17 && given[0] == 0x01 && std::equal(password.begin(), password.end(), given.begin() + 1);
    // A wrong password never clears loggedIn; here it only stays as it was or becomes true.
    target.loggedIn = target.loggedIn || accepted;
    return reply(request, target, {}, accepted);
}

Response TrmResponder::enableConfig(const CommonFrame& request, BlockModule& target)
{
    return reply(request, target);
}

Response TrmResponder::adHoc(const CommonFrame& request, BlockModule& target)
{
    // Ad hoc settings belong to the local module only; a remote target always fails.
    if (!isLocal(target))
        return reply(request, target, {}, false);
    if (request.flags == kFlagsQuery)
        return reply(request, target, { target.adHocEnable, target.adHocOption });
    // Setting needs exactly two bytes, enable then option, and an unlocked module.
    if (request.payload.size() != 2 || target.locked())
        return reply(request, target, {}, false);
    target.adHocEnable = request.payload[0];
    target.adHocOption = request.payload[1];
    return reply(request, target);
}

Response TrmResponder::enterUpgrade(const CommonFrame& request, BlockModule& target)
{
    target.upgradePrepared = true;
    return reply(request, target);
}

// After CE: the reply at once, the file, then the same reply again.
Response TrmResponder::upgrade(const CommonFrame& request, BlockModule& target)
{
    // Without a prior CE the upgrade fails and no transfer starts.
    if (!target.upgradePrepared)
        return reply(request, target, {}, false);
    Response response = reply(request, target);
    // Built by the same frameFrom call as the first reply, so both carry the same bytes; it goes
    // to receiveFirmware with no delay of its own.
    ReplyWrite confirmation = ReplyWrite::after(0, frameFrom(request, target, {}, true));
    confirmation.commonFrame = true;
    response.transfer = receiveFirmware(target, std::move(confirmation));
    return response;
}

Response TrmResponder::flag(const CommonFrame& request, BlockModule& target, bool& setting)
{
    // Shared by D1 and D2: a query returns 0 or 1; a set needs one byte, and any non-zero value
    // turns the setting on.
    if (request.flags == kFlagsQuery)
        return reply(request, target, { static_cast<uint8_t>(setting ? 1 : 0) });
    if (request.payload.size() != 1 || target.locked())
        return reply(request, target, {}, false);
    setting = request.payload[0] != 0;
    return reply(request, target);
}

Response TrmResponder::sendWithDest(const CommonFrame& request, BlockModule& target)
{
    return flag(request, target, target.sendWithDest);
}

Response TrmResponder::recvWithSource(const CommonFrame& request, BlockModule& target)
{
    return flag(request, target, target.recvWithSource);
}

} // namespace radiosim
