/*
 * Turns scenario JSON into a running network. The root object is checked key by key, the
 * network-wide options are read with command-line overrides winning, and the family's fromScenario
 * builds the modules. rejectUnknownKeys runs only after readOptions and the family builder have
 * had the object. Files are read whole and parsed, and a generated mesh is expressed as a small
 * scenario of the same format, so it takes the same path.
 */
#include "scenario.h"

#include "json_object.h"
#include "lora_responder.h"
#include "trm_responder.h"
#include "zigbee_responder.h"

#include <fstream>
#include <sstream>

namespace radiosim {

namespace {

// The index of each name is cast to its Family value, so this order must match the enum's.
constexpr const char* kFamilyNames[] = { "zigbee", "lora", "trm57x" };
constexpr long long kMeshTopologyBatch = 16;

NetworkOptions readOptions(JsonObject& root, const ScenarioOverrides& overrides)
{
    NetworkOptions options;
    // The mode is checked even when an override replaces it, so a bad value in the file fails
    // either way.
    std::string mode = root.text("xmodem", 8, "crc");
    if (mode != "crc" && mode != "sum")
        throw ScenarioError("xmodem: \"crc\" or \"sum\" is expected");
    options.xmodemCrc = overrides.xmodemCrc.value_or(mode == "crc");
    long long block = root.number("backupBlock", 128, 1024, 128);
    if (block != 128 && block != 1024)
        throw ScenarioError("backupBlock: 128 or 1024 is expected");
    options.backupBlockSize = overrides.backupBlockSize.value_or(static_cast<size_t>(block));
    // The file's seed must fit a long long, which sets the upper bound; an override seed is taken
    // as it is.
    options.seed = overrides.seed.value_or(
        static_cast<uint64_t>(root.number("seed", 0, 0x7FFFFFFFFFFFFFFFll, static_cast<long long>(options.seed))));
    // A mesh streams its many reports in fuller writes (each still fits a 1024-byte read).
    long long batch = root.has("mesh") ? kMeshTopologyBatch : static_cast<long long>(options.topologyBatch);
    // Example: with a mesh and no topologyBatch key the batch is 16, and otherwise 3; a given key
    // from 1 to 255 wins in both cases.
    options.topologyBatch = static_cast<size_t>(root.number("topologyBatch", 1, 255, batch));
    // Without a radio object, options.radio keeps its defaults.
    if (const Json::Value& radio = root.take("radio"); !radio.isNull()) {
        JsonObject radioObj(radio, "radio");
        readRadioSettings(radioObj, options.radio);
    }
    return options;
}

} // namespace

std::optional<Family> familyFromName(const std::string& name)
{
    for (size_t i = 0; i < std::size(kFamilyNames); ++i) {
        if (name == kFamilyNames[i])
            return static_cast<Family>(i);
    }
    return std::nullopt;
}

std::unique_ptr<Responder> makeResponder(const Json::Value& root, const ScenarioOverrides& overrides)
{
    JsonObject obj(root, "scenario");
    // description is taken only so that rejectUnknownKeys does not refuse it; its text is not
    // used.
    obj.take("description");
    std::string name = obj.text("family", 16, "zigbee");
    std::optional<Family> family = familyFromName(name);
    if (!family)
        throw ScenarioError("family: \"" + name + "\" is not zigbee, lora or trm57x");
    NetworkOptions options = readOptions(obj, overrides);
    // A mesh is ZigBee only and stands in place of local and remotes; without a mesh, local is
    // required.
    if (obj.has("mesh") && *family != Family::Zigbee)
        throw ScenarioError("mesh: only a ZigBee network is generated");
    if (obj.has("mesh") && (obj.has("local") || obj.has("remotes")))
        throw ScenarioError("mesh: a generated mesh has no \"local\" or \"remotes\"");
    if (!obj.has("local") && !obj.has("mesh"))
        throw ScenarioError("local: the local module is missing");
    std::unique_ptr<Responder> responder;
    switch (*family) {
    case Family::Zigbee: responder = ZigbeeResponder::fromScenario(obj, options); break;
    case Family::Lora: responder = LoraResponder::fromScenario(obj, options); break;
    case Family::Trm57x: responder = TrmResponder::fromScenario(obj, options); break;
    }
    obj.rejectUnknownKeys();
    return responder;
}

Json::Value meshScenario(size_t nodes, const std::string& workType)
{
    Json::Value root(Json::objectValue);
    // Example: 20 nodes of QorMesh give the family zigbee and mesh {nodes 20, workType QorMesh},
    // and the result goes through makeResponder like a file's JSON.
    root["description"] = "A generated " + workType + " mesh of " + std::to_string(nodes) + " nodes.";
    root["family"] = "zigbee";
    root["mesh"]["nodes"] = static_cast<Json::UInt64>(nodes);
    root["mesh"]["workType"] = workType;
    return root;
}

std::unique_ptr<Responder> loadScenarioFile(const std::string& path, const ScenarioOverrides& overrides)
{
    // Binary mode keeps the bytes as they are; the path goes to parseJson together with the text.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ScenarioError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return makeResponder(parseJson(text.str(), path), overrides);
}

} // namespace radiosim
