#pragma once

#include "block_module.h"
#include "responder.h"
#include "transfer.h"

#include <memory>
#include <optional>
#include <vector>

namespace radiosim {

class JsonObject;

// The network part shared by the LoRa and TRM57x families: the local module
// (index 0) and the remote modules, which answer only while the local module's
// current channel and air rate are theirs.
class BlockNetwork {
public:
    BlockNetwork(std::vector<BlockModule> modules, NetworkOptions options);

    // Reads "local" and "remotes" of a scenario with the family's field table.
    static std::vector<BlockModule> readModules(JsonObject& root, std::span<const FieldDef> fields, size_t blockSize,
        const char* defaultsJson, const NetworkOptions& options);

protected:
    BlockModule& local() { return m_modules.front(); }
    const BlockModule& local() const { return m_modules.front(); }
    bool isLocal(const BlockModule& module) const { return &module == &m_modules.front(); }
    BlockModule* reachable(uint16_t address);
    std::vector<BlockModule*> remotesInReach();
    // A reset: the login ends; the local module goes back to its own channel and
    // air rate and forgets every temporary setting.
    void restart(BlockModule& module);
    void followLocalSettings();
    std::unique_ptr<Transfer> receiveFirmware(BlockModule& target, ReplyWrite confirmation);

    // The air between the local module and a remote one: one hop, whose
    // distance counts when both have a place.
    RadioPath pathTo(const BlockModule& target) const;
    int remoteRssi(BlockModule& target, uint64_t nowMs);
    // Only the modules whose answer comes back over the air.
    std::vector<BlockModule*> answering(std::vector<BlockModule*> modules, const std::string& what);
    // A request for `target`: through the air unless it is the local module.
    template <typename Answer> Response answerFrom(BlockModule& target, const std::string& what, Answer answer)
    {
        return isLocal(target) ? answer() : overTheAir(target, target.address(), pathTo(target), what, answer);
    }
    // The "radio" control command over the remote modules.
    std::optional<std::string> radioControl(const std::string& word, const std::string& argument);
    // Bytes that are no command go to the destination; a loopback sends them
    // back when the destination is a temporary one (see ZigbeeResponder).
    Response transparentData(const Bytes& data);

    Json::Value networkState(const char* family) const;
    void changeNetwork(const Json::Value& changes);
    const Bytes* image() const { return m_lastImage ? &*m_lastImage : nullptr; }

    std::vector<BlockModule> m_modules;
    NetworkOptions m_options;
    uint16_t m_channel = 0; // the local module's current channel and air rate
    uint8_t m_airRate = 0;
    std::optional<uint16_t> m_tempDestination;
    std::optional<uint8_t> m_tempMode; // LoRa send mode / TRM57x data mode
    std::optional<Bytes> m_lastImage;
    uint64_t m_now = 0; // of the request being answered
};

} // namespace radiosim
