#pragma once

#include "mesh.h"
#include "reply_helpers.h"
#include "responder.h"
#include "zigbee_module.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace radiosim {

class JsonObject;

struct NearbyNetwork {
    uint16_t network = 0;
    uint16_t panId = 0;
    uint8_t channel = 0;
    int8_t rssi = 0;
    bool allowJoin = false;
};

// A ZigBee network: the local module on the link (index 0) and the remote
// modules it reaches. A remote module answers only while the local module's
// current channel is its channel.
class ZigbeeResponder : public Responder {
public:
    ZigbeeResponder(std::vector<ZigbeeModule> modules, std::vector<NearbyNetwork> nearby, NetworkOptions options,
        std::optional<MeshPlan> mesh = std::nullopt);
    static std::unique_ptr<ZigbeeResponder> fromScenario(JsonObject& root, const NetworkOptions& options);

    bool accepts(FrameKind kind) const override;
    LengthAnswer requestLength(FrameKind kind, std::span<const uint8_t> bytes) const override;
    Response handle(const Frame& frame, uint64_t nowMs) override;
    std::unique_ptr<Responder> clone() const override { return std::make_unique<ZigbeeResponder>(*this); }
    Json::Value state() const override;
    void change(const Json::Value& changes) override;
    const Bytes* lastImage() const override { return m_lastImage ? &*m_lastImage : nullptr; }
    std::optional<std::string> command(const std::string& word, const std::string& argument) override;
    const NetworkOptions& options() const override { return m_options; }

private:
    using Request = std::span<const uint8_t>;
    using Handler = Response (ZigbeeResponder::*)(Request request, ZigbeeModule& target);
    struct Command {
        uint8_t code;
        uint8_t length; // whole request; 0: set by the addressed module (D6)
        uint8_t workTypes; // work types that know the command
        bool addressed; // Ah Al at bytes 4 and 5 choose the module
        Handler handler;
    };
    static const Command kConfigCommands[];
    static const Command kExtensionCommands[];
    static const Command* findCommand(FrameKind kind, uint8_t code);

    // The shortest ways from the local module through the neighbour links of
    // the nodes on the current channel.
    struct RouteTree {
        uint16_t start = 0;
        std::map<uint16_t, uint16_t> cameFrom;
        std::map<uint16_t, const ZigbeeModule*> nodes; // in reach, by address
        // The relaying nodes and the target; empty when out of reach.
        std::vector<uint16_t> path(uint16_t target) const;
    };

    ZigbeeModule& local() { return m_modules.front(); }
    const ZigbeeModule& local() const { return m_modules.front(); }
    const ZigbeeModule* reachable(uint16_t address) const;
    ZigbeeModule* reachable(uint16_t address);
    std::vector<ZigbeeModule*> onCurrentChannel(bool withLocal);
    bool isLocal(const ZigbeeModule& module) const { return &module == &m_modules.front(); }
    void restart(ZigbeeModule& module);

    // The air between the local module and remote ones (zigbee_responder_air.cpp).
    RouteTree routeTree() const;
    bool needsPath(const ZigbeeModule& target) const;
    RadioPath pathTo(const RouteTree* tree, const ZigbeeModule& target) const;
    RadioPath pathTo(const ZigbeeModule& target) const;
    // For many modules in a row: one route tree, made when the first module needs it.
    RadioPath pathTo(std::optional<RouteTree>& tree, const ZigbeeModule& target) const;
    int remoteRssi(ZigbeeModule& target, size_t which);
    // Only the modules whose answer comes back over the air (the local module always answers).
    std::vector<ZigbeeModule*> answering(std::vector<ZigbeeModule*> modules, const std::string& what);
    Response transparentData(const Bytes& data);

    // Configuration frames (zigbee_responder.cpp).
    Response readConfig(Request request, ZigbeeModule& target);
    Response writeConfig(Request request, ZigbeeModule& target);
    Response setChannel(Request request, ZigbeeModule& target);
    Response reset(Request request, ZigbeeModule& target);
    Response factoryReset(Request request, ZigbeeModule& target);
    Response adHoc(Request request, ZigbeeModule& target);
    Response search(Request request, ZigbeeModule& target);
    Response passwordSwitch(Request request, ZigbeeModule& target);
    Response login(Request request, ZigbeeModule& target);
    Response writeKey(Request request, ZigbeeModule& target);
    Response readKey(Request request, ZigbeeModule& target);

    // Groups and lists (zigbee_responder_lists.cpp).
    Response changeSwitch(const char* name, Request request, size_t at, bool& setting, const ZigbeeModule& target);
    Response group(Request request, ZigbeeModule& target);
    Response blacklistSwitch(Request request, ZigbeeModule& target);
    Response blacklistChange(Request request, ZigbeeModule& target);
    Response whitelistSwitch(Request request, ZigbeeModule& target);
    Response whitelistChange(Request request, ZigbeeModule& target);

    // Firmware, backup and restore (zigbee_responder_transfer.cpp).
    Response firmwareSwiftBee(Request request, ZigbeeModule& target);
    Response enterUpgrade(Request request, ZigbeeModule& target);
    Response startUpgrade(Request request, ZigbeeModule& target);
    Response backup(Request request, ZigbeeModule& target);
    Response restore(Request request, ZigbeeModule& target);
    std::unique_ptr<Transfer> receiveFirmware(ZigbeeModule& target, ReplyWrite confirmation);

    // Extension frames (zigbee_responder_extension.cpp).
    Response tempDestination(Request request, ZigbeeModule& target);
    Response tempSendMode(Request request, ZigbeeModule& target);
    Response tempRecvFormat(Request request, ZigbeeModule& target);
    Response signalSwiftBee(Request request, ZigbeeModule& target);
    Response signalQorMesh(Request request, ZigbeeModule& target);
    Response nearbyNetworks(Request request, ZigbeeModule& target);
    Response topology(Request request, ZigbeeModule& target);
    Bytes nodeReport(const ZigbeeModule& module, const std::set<uint16_t>& absent) const;
    std::set<uint16_t> absentAddresses() const;

    // Changes of the mesh between two scans (zigbee_responder_mesh.cpp).
    std::string meshCommand(const std::string& argument);
    std::string moveNode(uint16_t address, double x, double y);
    std::string switchNode(uint16_t address, bool present);
    std::string setLink(uint16_t a, uint16_t b, uint8_t lqi);
    ZigbeeModule* findModule(uint16_t address);

    // Network data frames of QORNET (zigbee_responder_netdata.cpp).
    Response netData(Request request);
    Response unicast(Request request);
    Response readRoute(Request request);
    Response setRoute(Request request);
    Response broadcast(Request request);

    std::vector<ZigbeeModule> m_modules;
    std::vector<NearbyNetwork> m_nearby;
    NetworkOptions m_options;
    uint64_t m_now = 0; // of the request being answered
    uint8_t m_currentChannel = 0; // the local module's channel, or the one D2 switched it to
    std::optional<uint16_t> m_tempDestination;
    std::optional<uint8_t> m_tempSendMode;
    std::optional<uint8_t> m_tempRecvFormat;
    std::optional<Bytes> m_lastImage;
    std::optional<MeshPlan> m_mesh; // set when the network was generated
};

} // namespace radiosim
