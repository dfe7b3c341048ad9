/*
 * Answers ZigBee configuration and extension frames for a set of simulated modules, where the
 * first module is the local one. Two command tables map each code byte (frame byte 3) to a fixed
 * request length, the work types that know it, whether bytes 4 to 5 address a module, and a
 * handler. handle picks the table by frame kind and resolves the target. It then checks the work
 * type and answers directly for the local module, or through overTheAir for a remote one.
 * m_currentChannel is shared state: it decides which remotes are reachable or answer a search. It
 * is set at construction, by setChannel and by a config write or restart of the local module, and
 * by `set`.
 */
#include "zigbee_responder.h"

#include "diagnostics.h"
#include "json_object.h"
#include "network_changes.h"
#include "reply_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace radiosim {

namespace {

constexpr uint8_t kQorMeshOrSwiftBee = kMaskQorMesh | kMaskSwiftBee;
// One write holds at most 40 search records, that is 40 * 13 = 520 bytes.
constexpr size_t kRecordsPerWrite = 40;
constexpr size_t kPasswordLength = 15; // the login frame carries at most 15 bytes

bool validChannel(int channel)
{
    return channel >= kFirstChannel && channel <= kLastChannel;
}

// Missing keys take defaults: panId copies network, channel is 11, rssi is -70 and joining is
// allowed. Channels outside 11 to 26 are rejected.
NearbyNetwork readNearby(const Json::Value& value, const std::string& path)
{
    JsonObject obj(value, path);
    NearbyNetwork n;
    n.network = static_cast<uint16_t>(obj.number("network", 0, 0xFFFF, 0));
    n.panId = static_cast<uint16_t>(obj.number("panId", 0, 0xFFFF, n.network));
    n.channel = static_cast<uint8_t>(obj.number("channel", kFirstChannel, kLastChannel, kFirstChannel));
    n.rssi = static_cast<int8_t>(obj.number("rssi", -128, 127, -70));
    n.allowJoin = obj.flag("allowJoin", true);
    obj.rejectUnknownKeys();
    return n;
}

} // namespace

// clang-format off
const ZigbeeResponder::Command ZigbeeResponder::kConfigCommands[] = {
    {0xD1, 5, kMaskAll, false, &ZigbeeResponder::readConfig},
    {0xD5, 7, kMaskAll, true, &ZigbeeResponder::readConfig},
    {0xD6, 0, kMaskAll, true, &ZigbeeResponder::writeConfig},
    {0xD2, 6, kMaskAll, false, &ZigbeeResponder::setChannel},
    {0xD9, 9, kMaskAll, true, &ZigbeeResponder::reset},
    {0xDA, 9, kMaskAll, true, &ZigbeeResponder::factoryReset},
    {0xD7, 9, kMaskSwiftBee, true, &ZigbeeResponder::firmwareSwiftBee},
    {0xF1, 8, kMaskQorMesh, true, &ZigbeeResponder::enterUpgrade},
    {0xF2, 8, kMaskQorMesh, true, &ZigbeeResponder::startUpgrade},
    {0xFA, 7, kMaskQorMesh, false, &ZigbeeResponder::backup},
    {0xFB, 7, kMaskQorMesh, false, &ZigbeeResponder::restore},
    {0xE5, 7, kQorMeshOrSwiftBee, false, &ZigbeeResponder::adHoc},
    {0xD4, 5, kMaskAll, false, &ZigbeeResponder::search},
    {0xDE, 9, kMaskAll, true, &ZigbeeResponder::passwordSwitch},
    {0xDF, 24, kMaskAll, true, &ZigbeeResponder::login},
    {0xEE, 24, kMaskAll, true, &ZigbeeResponder::writeKey},
    {0xEF, 8, kMaskAll, true, &ZigbeeResponder::readKey},
    {0xC2, 10, kMaskQorMesh, true, &ZigbeeResponder::group},
    {0xF7, 9, kMaskQorMesh, true, &ZigbeeResponder::blacklistSwitch},
    {0xF8, 12, kMaskQorMesh, true, &ZigbeeResponder::blacklistChange},
    {0x20, 7, kMaskQorMesh, false, &ZigbeeResponder::whitelistSwitch},
    {0x23, 14, kMaskQorMesh, false, &ZigbeeResponder::whitelistChange},
};

// Several codes (D2, D9, DA, DE) appear in both tables with different meanings. The frame kind
// alone decides which table is searched.
const ZigbeeResponder::Command ZigbeeResponder::kExtensionCommands[] = {
    {0xD2, 6, kMaskAll, false, &ZigbeeResponder::tempDestination},
    {0xD9, 5, kMaskQorMesh, false, &ZigbeeResponder::tempSendMode},
    {0xF3, 7, kMaskQorMesh, true, &ZigbeeResponder::tempRecvFormat},
    {0xDA, 6, kMaskSwiftBee, true, &ZigbeeResponder::signalSwiftBee},
    {0xDE, 6, kMaskQorMesh, true, &ZigbeeResponder::signalQorMesh},
    {0xDD, 10, kMaskQorMesh, true, &ZigbeeResponder::nearbyNetworks},
    {0xF5, 7, kMaskAll, false, &ZigbeeResponder::topology},
};
// clang-format on

ZigbeeResponder::ZigbeeResponder(std::vector<ZigbeeModule> modules, std::vector<NearbyNetwork> nearby,
    NetworkOptions options, std::optional<MeshPlan> mesh)
    : m_modules(std::move(modules))
    , m_nearby(std::move(nearby))
    , m_options(options)
    , m_mesh(std::move(mesh))
{
    // The current channel starts at the local module's channel. Each radio is seeded from the
    // options seed and the module's address.
    m_currentChannel = local().channel();
    for (auto& m : m_modules)
        m.radio.seed(mixSeed(m_options.seed, m.address(), kRadioSalt));
}

std::unique_ptr<ZigbeeResponder> ZigbeeResponder::fromScenario(JsonObject& root, const NetworkOptions& options)
{
    std::vector<ZigbeeModule> modules;
    std::optional<MeshPlan> mesh;
    // A mesh scenario generates every module, including the local one, in place of "local".
    // Remotes from the scenario are still appended after it.
    if (const Json::Value& params = root.take("mesh"); !params.isNull()) {
        JsonObject meshObj(params, "mesh");
        mesh = MeshPlan { readMeshParams(meshObj, options.seed), {} };
        modules = generateMesh(mesh->params);
        for (auto& m : modules) {
            m.radio.settings = options.radio;
            m.loopback = true; // any node may be the far end of a range test
        }
    } else {
        modules.push_back(readZigbeeModule(root.take("local"), "local", true, options.radio));
    }
    const Json::Value& remotes = root.take("remotes");
    if (!remotes.isNull() && !remotes.isArray())
        throw ScenarioError("remotes: a list of modules is expected");
    for (Json::ArrayIndex i = 0; i < remotes.size(); ++i)
        modules.push_back(readZigbeeModule(remotes[i], "remotes[" + std::to_string(i) + "]", false, options.radio));
    std::vector<NearbyNetwork> nearby;
    const Json::Value& networks = root.take("nearbyNetworks");
    if (!networks.isNull() && !networks.isArray())
        throw ScenarioError("nearbyNetworks: a list is expected");
    for (Json::ArrayIndex i = 0; i < networks.size(); ++i)
        nearby.push_back(readNearby(networks[i], "nearbyNetworks[" + std::to_string(i) + "]"));
    return std::make_unique<ZigbeeResponder>(std::move(modules), std::move(nearby), options, std::move(mesh));
}

// Only these three frame kinds reach handle, apart from the Junk frames it also handles.
bool ZigbeeResponder::accepts(FrameKind kind) const
{
    return kind == FrameKind::Config || kind == FrameKind::Extension || kind == FrameKind::NetData;
}

const ZigbeeResponder::Command* ZigbeeResponder::findCommand(FrameKind kind, uint8_t code)
{
    // Config frames use the config table. Every other kind that reaches here uses the extension
    // table.
    std::span<const Command> table(kind == FrameKind::Config ? std::span<const Command>(kConfigCommands)
                                                             : std::span<const Command>(kExtensionCommands));
    auto it = std::find_if(table.begin(), table.end(), [code](const Command& c) { return c.code == code; });
    return it == table.end() ? nullptr : &*it;
}

LengthAnswer ZigbeeResponder::requestLength(FrameKind kind, std::span<const uint8_t> bytes) const
{
    // A NetData frame is byte 1 plus 3 bytes long, so byte 1 = 10 gives 13 bytes. The command at
    // byte 2 must be in kCommands, and byte 1 must be 1 to 120, or the frame is invalid.
    if (kind == FrameKind::NetData) {
        static constexpr uint8_t kCommands[] = { 0xD1, 0xD2, 0xD3, 0xD4, 0xD6 };
        if (bytes.size() < 3)
            return LengthAnswer::needMore();
        bool known = std::find(std::begin(kCommands), std::end(kCommands), bytes[2]) != std::end(kCommands);
        return known && bytes[1] >= 1 && bytes[1] <= 120 ? LengthAnswer::known(bytes[1] + 3u) : LengthAnswer::invalid();
    }
    const Command* command = findCommand(kind, bytes[3]);
    if (!command)
        return LengthAnswer::unknown();
    // A length of 0 marks the D6 write, whose length depends on its target. A QorMesh target gives
    // 7 + 68 = 75 bytes.
    if (command->length)
        return LengthAnswer::known(command->length);
    if (bytes.size() < 6)
        return LengthAnswer::needMore();
    // The write block is as long as the addressed module's configuration.
    const ZigbeeModule* target = reachable(be16(bytes, 4));
    // A target that is not reachable makes the length unknown.
    return target ? LengthAnswer::known(7 + bodyLength(target->workType)) : LengthAnswer::unknown();
}

Response ZigbeeResponder::handle(const Frame& frame, uint64_t nowMs)
{
    m_now = nowMs;
    if (frame.kind == FrameKind::Junk)
        return transparentData(frame.bytes);
    // Frames are sorted in order: junk passes through as data, malformed frames get no answer, and
    // NetData has its own path.
    if (frame.malformed)
        return Response::none();
    if (frame.kind == FrameKind::NetData)
        return netData(frame.bytes);
    const Command* command = findCommand(frame.kind, frame.bytes[3]);
    if (!command) {
        diagnostic("unknown command " + hexText(std::span(frame.bytes).first(4)) + ": no answer");
        return Response::none();
    }
    // Unaddressed commands always act on the local module. The address at bytes 4 to 5 is used
    // only for addressed ones.
    ZigbeeModule* target = command->addressed ? reachable(be16(frame.bytes, 4)) : &local();
    if (!target) {
        diagnostic(
            "no module " + addressText(be16(frame.bytes, 4)) + " on channel " + std::to_string(m_currentChannel));
        return Response::none();
    }
    // A command outside the target's work types gets no answer, so F1 sent to a SwiftBee is only
    // logged.
    if (!(workTypeInfo(target->workType).mask & command->workTypes)) {
        diagnostic(std::string(workTypeInfo(target->workType).name) + " module does not know this command");
        return Response::none();
    }
    // The handler call is wrapped so that a remote target's answer is produced through overTheAir,
    // with the route from pathTo.
    auto answer = [&] { return (this->*command->handler)(frame.bytes, *target); };
    if (isLocal(*target))
        return answer();
    return overTheAir(*target, target->address(), pathTo(*target), hexText(std::span(frame.bytes).first(4)), answer);
}

const ZigbeeModule* ZigbeeResponder::reachable(uint16_t address) const
{
    // The local module is found by address whatever its channel. A remote must be present and on
    // the current channel, and with duplicate addresses the first match wins.
    if (m_modules.front().address() == address)
        return &m_modules.front();
    for (size_t i = 1; i < m_modules.size(); ++i) {
        const ZigbeeModule& m = m_modules[i];
        if (m.address() == address && m.channel() == m_currentChannel && m.present)
            return &m;
    }
    return nullptr;
}

ZigbeeModule* ZigbeeResponder::reachable(uint16_t address)
{
    // Shares the lookup with the const overload. The cast is sound because this object is not
    // const here.
    return const_cast<ZigbeeModule*>(std::as_const(*this).reachable(address));
}

std::vector<ZigbeeModule*> ZigbeeResponder::onCurrentChannel(bool withLocal)
{
    std::vector<ZigbeeModule*> modules;
    if (withLocal)
        modules.push_back(&local());
    // Index 0 is the local module, added only on request, so remotes start at 1.
    for (size_t i = 1; i < m_modules.size(); ++i) {
        if (m_modules[i].channel() == m_currentChannel && m_modules[i].present)
            modules.push_back(&m_modules[i]);
    }
    return modules;
}

// A reset: the module runs its stored configuration again and forgets the login
// and every temporary setting.
void ZigbeeResponder::restart(ZigbeeModule& module)
{
    // Only a local restart reloads the current channel from the stored body, which undoes an
    // earlier setChannel, and clears the three temporary settings.
    module.loggedIn = false;
    if (isLocal(module)) {
        m_currentChannel = module.channel();
        m_tempDestination.reset();
        m_tempSendMode.reset();
        m_tempRecvFormat.reset();
    }
}

Response ZigbeeResponder::readConfig(Request request, ZigbeeModule& target)
{
    // The reply is the head, the body, then the five trailer bytes counted by kTrailerLength:
    // marker, type code and firmware, each 16-bit value big-endian.
    Bytes reply = configHead(request[3]);
    append(reply, target.body);
    reply.push_back(target.marker);
    appendBe16(reply, target.typeCode());
    appendBe16(reply, target.firmware);
    return Response::reply(std::move(reply));
}

Response ZigbeeResponder::writeConfig(Request request, ZigbeeModule& target)
{
    // The body runs from byte 6 to the last byte, which is left out. requestLength made the frame
    // 7 + bodyLength bytes, so the new body has the target layout's length.
    Bytes body(request.begin() + 6, request.end() - 1);
    const FieldDef* channel = findConfigField(target.workType, field::kChannel);
    const FieldDef* mac = findConfigField(target.workType, field::kMac);
    // The channel is read from the new body, so a write with channel 27 or a write to a locked
    // module changes nothing and answers with the failure status.
    bool accepted = !target.locked() && validChannel(body[channel->offset]);
    if (accepted) {
        // The MAC address is the hardware's; a write cannot change it.
        std::copy_n(target.body.begin() + mac->offset, mac->size, body.begin() + mac->offset);
        target.body = std::move(body);
        if (isLocal(target))
            m_currentChannel = target.channel();
    }
    return echoReply(request, 6, accepted ? kStatusOk : kStatusFail);
}

Response ZigbeeResponder::setChannel(Request request, ZigbeeModule&)
{
    // Only the responder's current channel changes, not the stored configuration, so a reset of
    // the local module goes back to the stored channel.
    bool accepted = validChannel(request[4]);
    if (accepted)
        m_currentChannel = request[4];
    return echoReply(request, 4, accepted ? kStatusOk : kStatusFail);
}

Response ZigbeeResponder::reset(Request request, ZigbeeModule& target)
{
    // A wrong type code is only logged. Neither case sends a reply.
    if (be16(request, 6) != target.typeCode())
        diagnostic("reset with type code " + std::to_string(be16(request, 6)) + " ignored");
    else
        restart(target);
    return Response::none();
}

Response ZigbeeResponder::factoryReset(Request request, ZigbeeModule& target)
{
    // Restores only the ZigbeeSettings part: parent, firmware image and upgrade mode stay, and
    // restart then clears the login.
    bool accepted = !target.locked() && be16(request, 6) == target.typeCode();
    if (accepted) {
        static_cast<ZigbeeSettings&>(target) = target.factory;
        restart(target);
    }
    return echoReply(request, 8, accepted ? kStatusOk : kStatusFail);
}

Response ZigbeeResponder::adHoc(Request request, ZigbeeModule& target)
{
    // Bytes 4 and 5 are stored as given, with no range check.
    bool accepted = !target.locked();
    if (accepted) {
        target.adHocEnable = request[4];
        target.adHocOption = request[5];
    }
    return echoReply(request, 6, accepted ? kStatusOk : kStatusFail);
}

// Every remote module on the current channel answers with a 13-byte record;
// many answers are spread over a few writes.
Response ZigbeeResponder::search(Request request, ZigbeeModule&)
{
    Response response;
    // A new write starts when there is none or the current one has reached 520 bytes. Only the
    // first starts at once, so 90 answering modules give writes of 40, 40 and 10 records, the
    // later two each after kStreamGapMs.
    for (ZigbeeModule* m : answering(onCurrentChannel(false), hexText(request.first(4)))) {
        if (response.writes.empty() || response.writes.back().bytes.size() >= kRecordsPerWrite * 13)
            response.writes.push_back(ReplyWrite::after(response.writes.empty() ? 0 : kStreamGapMs));
        Bytes& out = response.writes.back().bytes;
        append(out, configHead(0xD4));
        appendBe16(out, m->typeCode());
        out.push_back(m->channel());
        out.push_back(m->role);
        appendBe16(out, m->panId());
        appendBe16(out, m->address());
        out.push_back(0x00);
    }
    return response;
}

Response ZigbeeResponder::passwordSwitch(Request request, ZigbeeModule& target)
{
    return changeSwitch("password switch", request, 6, target.passwordEnabled, target);
}

Response ZigbeeResponder::login(Request request, ZigbeeModule& target)
{
    uint8_t status = kStatusFail;
    // Mode 0x01 compares at most 15 bytes from byte 7, cut at the first zero byte, with the stored
    // password cut to 15. Mode 0x00 reports the lock state, and any other mode fails.
    if (request[6] == 0x01) {
        const char* given = reinterpret_cast<const char*>(&request[7]);
        std::string password = target.text(field::kPassword).substr(0, kPasswordLength);
        if (std::string(given, strnlen(given, kPasswordLength)) == password) {
            target.loggedIn = true;
            status = kStatusOk;
        }
    } else if (request[6] == 0x00) {
        status = target.locked() ? kStatusFail : kStatusOk;
    }
    return echoReply(request, 6, status);
}

Response ZigbeeResponder::writeKey(Request request, ZigbeeModule& target)
{
    uint8_t type = request[6];
    // Only key types 1 and 2 can be written. The 16 key bytes follow at byte 7.
    bool accepted = !target.locked() && (type == 1 || type == 2);
    if (accepted) {
        std::copy_n(request.begin() + 7, 16, target.keys[type].begin());
        notice("key " + std::to_string(type) + " of " + addressText(target.address()) + ": written");
    }
    return echoReply(request, 6, accepted ? kStatusOk : kStatusFail);
}

Response ZigbeeResponder::readKey(Request request, ZigbeeModule& target)
{
    uint8_t type = request[6];
    Bytes reply = configHead(0xEF);
    append(reply, request.subspan(4, 2));
    // Reading needs no login. A missing key of type 1 or 2 is answered as 16 zero bytes.
    if (type != 1 && type != 2) {
        reply.push_back(0xFF); // no such key: too short to carry one
        return Response::reply(std::move(reply));
    }
    reply.push_back(type);
    auto it = target.keys.find(type);
    append(reply, it == target.keys.end() ? Key {} : it->second);
    return Response::reply(std::move(reply));
}

Json::Value ZigbeeResponder::state() const
{
    Json::Value state(Json::objectValue);
    state["family"] = "zigbee";
    state["currentChannel"] = m_currentChannel;
    state["tempDestination"] = m_tempDestination ? Json::Value(*m_tempDestination) : Json::Value();
    state["tempSendMode"] = m_tempSendMode ? Json::Value(*m_tempSendMode) : Json::Value();
    state["tempRecvFormat"] = m_tempRecvFormat ? Json::Value(*m_tempRecvFormat) : Json::Value();
    state["xmodem"] = m_options.xmodemCrc ? "crc" : "sum";
    state["backupBlock"] = static_cast<Json::UInt>(m_options.backupBlockSize);
    state["local"] = zigbeeModuleState(m_modules.front());
    Json::Value& remotes = state["remotes"] = Json::Value(Json::arrayValue);
    for (size_t i = 1; i < m_modules.size(); ++i)
        remotes.append(zigbeeModuleState(m_modules[i]));
    Json::Value& nearby = state["nearbyNetworks"] = Json::Value(Json::arrayValue);
    for (const auto& n : m_nearby) {
        Json::Value entry;
        entry["network"] = n.network;
        entry["panId"] = n.panId;
        entry["channel"] = n.channel;
        entry["rssi"] = n.rssi;
        entry["allowJoin"] = n.allowJoin;
        nearby.append(entry);
    }
    addImageState(m_lastImage, "lastImage", state);
    state["topologyBatch"] = static_cast<Json::UInt64>(m_options.topologyBatch);
    state["mesh"] = m_mesh ? meshParamsJson(m_mesh->params) : Json::Value();
    return state;
}

// {"local": {...}, "remotes": {"0x0002": {...}}, "currentChannel": 15}
void ZigbeeResponder::change(const Json::Value& changes)
{
    // Work on a copy so that a change that fails half-way leaves nothing behind.
    std::vector<ZigbeeModule> modules = m_modules;
    JsonObject obj(changes, "set");
    if (const auto& value = obj.take("local"); !value.isNull())
        changeZigbeeModule(modules.front(), value, "set.local");
    changeRemotes(modules, obj.take("remotes"), changeZigbeeModule);
    // The current channel defaults to its present value and must be 11 to 26.
    auto channel = static_cast<uint8_t>(obj.number("currentChannel", kFirstChannel, kLastChannel, m_currentChannel));
    obj.rejectUnknownKeys();
    if (!modules.front().present)
        throw ScenarioError("set.local.present: the local module is always there");
    // In a mesh, the links are rebuilt from the changed modules before they replace the old ones.
    if (m_mesh)
        relinkMesh(modules, *m_mesh);
    m_modules = std::move(modules);
    m_currentChannel = channel;
}

} // namespace radiosim
