/*
 * Gives every simulated module its side as a radio station: where it stands, whether it is
 * present, whether it loops data back, its link and the latest data it received. Scenario JSON is
 * read into an AirNode, its state is written back as JSON, and the "radio" control command edits
 * the link settings of remote nodes. airExchange runs one exchange over the node's RadioLink and
 * logs losses; deliverData and the header's templates build on it to decide whether data arrive
 * and whether an answer goes back, with the link's delay added as a write gap.
 */
#include "air_node.h"

#include "diagnostics.h"
#include "json_object.h"
#include "sha256.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace radiosim {

namespace {

// Each coordinate is limited to ±10,000 km.
constexpr double kSiteLimit = 1e7; // metres: far more than any radio reaches
constexpr size_t kReceivedKept = 16;

} // namespace

double distance(const Position& a, const Position& b)
{
    // Flat Euclidean distance: (0,0) to (3,4) is 5 m.
    return std::hypot(a.x - b.x, a.y - b.y);
}

void AirNode::keepReceived(Bytes data)
{
    received.push_back(std::move(data));
    // The seventeenth delivery pushes out the oldest, keeping the latest 16.
    if (received.size() > kReceivedKept)
        received.pop_front();
}

void readAirNode(JsonObject& obj, AirNode& node)
{
    // Missing keys leave the node's current values, so a scenario overrides only what it names.
    if (const Json::Value& position = obj.take("position"); !position.isNull()) {
        if (!position.isArray() || position.size() != 2)
            throw ScenarioError(obj.where("position") + ": [x, y] in metres is expected");
        node.position = Position { jsonReal(position[0], obj.where("position"), -kSiteLimit, kSiteLimit),
            jsonReal(position[1], obj.where("position"), -kSiteLimit, kSiteLimit) };
    }
    node.present = obj.flag("present", node.present);
    node.loopback = obj.flag("loopback", node.loopback);
    if (const Json::Value& radio = obj.take("radio"); !radio.isNull()) {
        JsonObject radioObj(radio, obj.where("radio"));
        // Settings are read over the node's current ones, so keys left out keep their values.
        readRadioSettings(radioObj, node.radio.settings);
    }
}

void addAirNodeState(const AirNode& node, Json::Value& state)
{
    state["present"] = node.present;
    // A node without a position reports null instead of an empty array.
    if (node.position) {
        // Centimetres are plenty, and keep the state line short.
        state["position"].append(std::round(node.position->x * 100) / 100);
        // Rounds to two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
        state["position"].append(std::round(node.position->y * 100) / 100);
    } else {
        state["position"] = Json::Value();
    }
    state["loopback"] = node.loopback;
    state["radio"] = radioState(node.radio);
    // Rebuilt on each call, oldest first, and an empty array when nothing has arrived.
    Json::Value& received = state["received"] = Json::Value(Json::arrayValue);
    for (const auto& data : node.received)
        received.append(hexText(data));
}

void addImageState(const std::optional<Bytes>& image, const std::string& key, Json::Value& state)
{
    state[key + "Bytes"] = image ? Json::Value(static_cast<Json::UInt64>(image->size())) : Json::Value();
    state[key + "Sha256"] = image ? Json::Value(sha256Hex(*image)) : Json::Value();
}

RadioLink::Outcome airExchange(
    AirNode& node, uint16_t address, const RadioPath& path, bool twoWay, const std::string& what)
{
    RadioLink::Outcome outcome = node.radio.exchange(path, twoWay);
    std::string head = "radio " + addressText(address) + " ";
    if (outcome.fate == RadioLink::Fate::LostOut)
        notice(head + what + " lost on the way out");
    else if (outcome.fate == RadioLink::Fate::LostBack)
        notice(head + what + " lost on the way back");
    else if (!node.radio.ideal())
        notice(head + what + " answered after " + std::to_string(outcome.delayMs) + " ms");
    return outcome;
}

namespace {

// KEY=VALUE words as a JSON object, numbers as numbers.
Json::Value settingsJson(const std::vector<std::string>& words)
{
    Json::Value json(Json::objectValue);
    for (const std::string& word : words) {
        size_t eq = word.find('=');
        // Rejects words with no '=' and ones with an empty key such as "=5".
        if (eq == std::string::npos || eq == 0)
            throw ScenarioError("radio: KEY=VALUE expected, not \"" + word + "\"");
        std::string value = word.substr(eq + 1);
        char* end = nullptr;
        double number = std::strtod(value.c_str(), &end);
        // A value is a number only when strtod takes all of it: "5" gives 5, while "5ms" and an
        // empty value stay strings.
        json[word.substr(0, eq)] = !value.empty() && *end == '\0' ? Json::Value(number) : Json::Value(value);
    }
    return json;
}

} // namespace

std::string radioCommand(const std::string& argument, const std::vector<std::pair<uint16_t, AirNode*>>& remotes)
{
    std::istringstream in(argument);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return "error radio ADDR|all KEY=VALUE... | radio ADDR|all reset";
    // -1 stands for "all", since parsed addresses lie in 0..0xFFFF.
    long long address = -1;
    if (words[0] != "all" && !parseNumberIn(words[0], 0, 0xFFFF, &address))
        return "error radio: \"" + words[0] + "\" is no address";
    std::vector<AirNode*> targets;
    for (const auto& [a, node] : remotes) {
        if (address < 0 || a == address)
            targets.push_back(node);
    }
    if (targets.empty())
        return "error radio: no remote module has the address " + words[0];
    // Only exactly "reset" as the second word resets; "reset X=1" treats "reset" as a KEY=VALUE
    // word and fails for lack of '='.
    bool reset = words.size() == 2 && words[1] == "reset";
    try {
        Json::Value json
            = settingsJson(reset ? std::vector<std::string>() : std::vector(words.begin() + 1, words.end()));
        std::vector<RadioSettings> changed;
        // Every node's settings are read into copies first and assigned only after all succeed, so
        // an error leaves every node unchanged.
        for (AirNode* node : targets) {
            JsonObject obj(json, "radio");
            changed.push_back(node->radio.settings);
            readRadioSettings(obj, changed.back());
        }
        for (size_t i = 0; i < targets.size(); ++i) {
            targets[i]->radio.settings = changed[i];
            if (reset)
                targets[i]->radio.resetCounters();
        }
    } catch (const ScenarioError& e) {
        // Errors from settingsJson and readRadioSettings both come back as an "error ..." line.
        return std::string("error ") + e.what();
    }
    return "ok";
}

void noticeBroadcast(size_t modules, size_t bytes)
{
    notice("data for " + addressText(kBroadcastAddress) + ": received by " + std::to_string(modules) + " modules ("
        + std::to_string(bytes) + " bytes)");
}

Response deliverData(AirNode* target, uint16_t destination, const RadioPath& path, const Bytes& data, bool echo)
{
    std::string head = "data for " + addressText(destination);
    // No target means nobody is in reach: a diagnostic is logged and nothing is answered.
    if (!target) {
        diagnostic(head + ": no remote module in reach (" + std::to_string(data.size()) + " bytes)");
        return Response::none();
    }
    // Data come back only when the caller asks for an echo and the target loops back.
    bool twoWay = echo && target->loopback;
    RadioLink::Outcome outcome = airExchange(*target, destination, path, twoWay, "data");
    // Data lost only on the way back still count as received by the target.
    if (outcome.fate != RadioLink::Fate::LostOut) {
        target->keepReceived(data);
        notice(head + ": received " + std::to_string(data.size()) + " bytes");
    }
    if (!twoWay || outcome.fate != RadioLink::Fate::Answered)
        return Response::none();
    Response back = Response::reply(data);
    // The echo's first write waits the air's delay.
    back.writes.front().gapMs = outcome.delayMs;
    return back;
}

} // namespace radiosim
