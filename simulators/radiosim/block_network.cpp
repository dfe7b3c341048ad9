/*
 * Runs the modules of a LoRa or TRM57x network, with the local module always at index 0 and the
 * remotes after it. The constructor copies the local module's channel and air rate into m_channel
 * and m_airRate and seeds each module's radio. Remotes count as reachable only while they are
 * present and match that current channel and air rate. Requests and data reach remotes over a
 * one-hop RadioPath. changeNetwork edits a copy of the modules and commits it only when every
 * change was accepted.
 */
#include "block_network.h"

#include "json_object.h"
#include "network_changes.h"
#include "reply_helpers.h"
#include "xmodem.h"

#include <algorithm>

namespace radiosim {

BlockNetwork::BlockNetwork(std::vector<BlockModule> modules, NetworkOptions options)
    : m_modules(std::move(modules))
    , m_options(options)
{
    // m_channel and m_airRate can later drift from the local module's own settings, through
    // changeNetwork; restart of the local module sets them back.
    followLocalSettings();
    // Each radio's seed mixes the network seed with the module's own address.
    for (auto& m : m_modules)
        m.radio.seed(mixSeed(m_options.seed, m.address(), kRadioSalt));
}

std::vector<BlockModule> BlockNetwork::readModules(JsonObject& root, std::span<const FieldDef> fields, size_t blockSize,
    const char* defaultsJson, const NetworkOptions& options)
{
    Json::Value defaults = parseJson(defaultsJson, "defaults");
    std::vector<BlockModule> modules;
    // Read first so it lands at index 0, which local() and isLocal rely on.
    modules.push_back(readBlockModule(root.take("local"), "local", fields, blockSize, defaults, options.radio));
    const Json::Value& remotes = root.take("remotes");
    // A missing list means no remotes, because a null value has size 0; anything else that is not
    // a list is refused.
    if (!remotes.isNull() && !remotes.isArray())
        throw ScenarioError("remotes: a list of modules is expected");
    for (Json::ArrayIndex i = 0; i < remotes.size(); ++i)
        modules.push_back(readBlockModule(
            remotes[i], "remotes[" + std::to_string(i) + "]", fields, blockSize, defaults, options.radio));
    return modules;
}

void BlockNetwork::followLocalSettings()
{
    m_channel = local().channel();
    m_airRate = local().airRate();
}

BlockModule* BlockNetwork::reachable(uint16_t address)
{
    // The local module answers to its own address whatever the current channel, air rate or
    // presence.
    if (local().address() == address)
        return &local();
    // The search starts after the local module; with duplicate addresses the first matching remote
    // wins.
    auto it = std::find_if(m_modules.begin() + 1, m_modules.end(), [&](const BlockModule& m) {
        return m.address() == address && m.channel() == m_channel && m.airRate() == m_airRate && m.present;
    });
    return it == m_modules.end() ? nullptr : &*it;
}

std::vector<BlockModule*> BlockNetwork::remotesInReach()
{
    std::vector<BlockModule*> modules;
    for (size_t i = 1; i < m_modules.size(); ++i) {
        if (m_modules[i].channel() == m_channel && m_modules[i].airRate() == m_airRate && m_modules[i].present)
            modules.push_back(&m_modules[i]);
    }
    return modules;
}

void BlockNetwork::restart(BlockModule& module)
{
    module.loggedIn = false;
    module.upgradePrepared = false;
    if (isLocal(module)) {
        followLocalSettings();
        // Temporary settings are cleared only when the local module restarts.
        m_tempDestination.reset();
        m_tempMode.reset();
    }
}

std::unique_ptr<Transfer> BlockNetwork::receiveFirmware(BlockModule& target, ReplyWrite confirmation)
{
    // An index is kept rather than a reference because changeNetwork replaces m_modules, which
    // would leave a reference dangling before the transfer ends; at() throws if the index no
    // longer exists.
    size_t index = static_cast<size_t>(&target - m_modules.data());
    auto keep = [this, index](Bytes image) {
        BlockModule& module = m_modules.at(index);
        module.upgradePrepared = false;
        // The image is kept twice: as the network's last image for dump-image and as the module's
        // own.
        m_lastImage = image;
        module.firmwareImage = std::move(image);
    };
    return firmwareReceiver(m_options.xmodemCrc, keep, std::move(confirmation));
}

RadioPath BlockNetwork::pathTo(const BlockModule& target) const
{
    RadioPath path;
    // Without both positions the path has no hops.
    if (local().position && target.position)
        path.hopMetres.push_back(distance(*local().position, *target.position));
    return path;
}

int BlockNetwork::remoteRssi(BlockModule& target, uint64_t nowMs)
{
    // The local module reports its configured rssi as is; a remote's rssi goes through its radio
    // model for this path and time.
    return isLocal(target) ? target.rssi : target.radio.rssi(pathTo(target), target.rssi, nowMs);
}

std::vector<BlockModule*> BlockNetwork::answering(std::vector<BlockModule*> modules, const std::string& what)
{
    std::vector<BlockModule*> kept;
    for (BlockModule* m : modules) {
        if (airExchange(*m, m->address(), pathTo(*m), true, what).fate == RadioLink::Fate::Answered)
            kept.push_back(m);
    }
    return kept;
}

Response BlockNetwork::transparentData(const Bytes& data)
{
    // A temporary destination overrides the local module's destAddr field until a restart clears
    // it.
    uint16_t destination = m_tempDestination.value_or(static_cast<uint16_t>(local().number("destAddr")));
    if (destination == kBroadcastAddress) {
        // Broadcast data goes to every remote in reach and gets no response.
        broadcastData(remotesInReach(), data, [this](const BlockModule& m) { return pathTo(m); });
        return Response::none();
    }
    BlockModule* target = reachable(destination);
    // Data addressed to the local module itself is treated like data with no reachable target.
    if (target && isLocal(*target))
        target = nullptr;
    return deliverData(
        target, destination, target ? pathTo(*target) : RadioPath {}, data, m_tempDestination.has_value());
}

std::optional<std::string> BlockNetwork::radioControl(const std::string& word, const std::string& argument)
{
    // Only the word "radio" is handled here; nullopt lets the caller try its other commands.
    if (word == "radio")
        return networkRadioCommand(argument, m_modules);
    return std::nullopt;
}

Json::Value BlockNetwork::networkState(const char* family) const
{
    Json::Value state(Json::objectValue);
    state["family"] = family;
    state["currentChannel"] = m_channel;
    state["currentAirRate"] = m_airRate;
    // Null when no temporary value is set.
    state["tempDestination"] = m_tempDestination ? Json::Value(*m_tempDestination) : Json::Value();
    state["tempMode"] = m_tempMode ? Json::Value(*m_tempMode) : Json::Value();
    state["xmodem"] = m_options.xmodemCrc ? "crc" : "sum";
    state["local"] = blockModuleState(m_modules.front());
    Json::Value& remotes = state["remotes"] = Json::Value(Json::arrayValue);
    for (size_t i = 1; i < m_modules.size(); ++i)
        remotes.append(blockModuleState(m_modules[i]));
    addImageState(m_lastImage, "lastImage", state);
    return state;
}

// {"local": {...}, "remotes": {"0x0002": {...}}, "currentChannel": n, "currentAirRate": n}
void BlockNetwork::changeNetwork(const Json::Value& changes)
{
    std::vector<BlockModule> modules = m_modules; // nothing changes unless all of it is good
    JsonObject obj(changes, "set");
    if (const auto& value = obj.take("local"); !value.isNull())
        changeBlockModule(modules.front(), value, "set.local");
    changeRemotes(modules, obj.take("remotes"), changeBlockModule);
    // A key that is left out keeps the current channel or air rate.
    auto channel = static_cast<uint16_t>(obj.number("currentChannel", 0, 0xFFFF, m_channel));
    auto airRate = static_cast<uint8_t>(obj.number("currentAirRate", 0, 0xFF, m_airRate));
    obj.rejectUnknownKeys();
    // Committed only after rejectUnknownKeys has passed, so any throw above leaves the network
    // untouched.
    m_modules = std::move(modules);
    m_channel = channel;
    m_airRate = airRate;
}

} // namespace radiosim
