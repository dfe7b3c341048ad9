#pragma once

#include "bytes.h"
#include "radio_link.h"
#include "response.h"

#include <json/value.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace radiosim {

class JsonObject;

// A place on the site, in metres.
struct Position {
    double x = 0;
    double y = 0;
};

double distance(const Position& a, const Position& b);

// What every simulated module is as a radio station, whatever its family.
struct AirNode {
    std::optional<Position> position;
    bool present = true; // false: switched off or carried out of reach
    bool loopback = false; // data it receives over the air goes back to the sender
    RadioLink radio; // the air between the local module and this one
    std::deque<Bytes> received; // the latest data delivered to it

    void keepReceived(Bytes data);
};

// "<key>Bytes" and "<key>Sha256" of an image a module holds (null when none).
void addImageState(const std::optional<Bytes>& image, const std::string& key, Json::Value& state);

// Scenario keys "position" ([x, y] in metres), "present", "loopback" and "radio"
// (read over the settings the node has, such as the network's defaults).
void readAirNode(JsonObject& obj, AirNode& node);
void addAirNodeState(const AirNode& node, Json::Value& state);

// One exchange with a remote module over the air. Logs a line for every loss,
// and for every answer when the link is not ideal ("radio 0x0002 D5 ...").
RadioLink::Outcome airExchange(
    AirNode& node, uint16_t address, const RadioPath& path, bool twoWay, const std::string& what);

// The control command "radio TARGET KEY=VALUE... | radio TARGET reset": changes
// the radio settings (keys of "radio") of one remote module or of "all", or
// zeroes their counters. Returns the answer line; nothing changes on an error.
std::string radioCommand(const std::string& argument, const std::vector<std::pair<uint16_t, AirNode*>>& remotes);
// The same over a network's modules, the local module first.
template <typename Module> std::string networkRadioCommand(const std::string& argument, std::vector<Module>& modules)
{
    std::vector<std::pair<uint16_t, AirNode*>> remotes;
    for (size_t i = 1; i < modules.size(); ++i)
        remotes.push_back({ modules[i].address(), &modules[i] });
    return radioCommand(argument, remotes);
}

// "data for 0xFFFF: received by 3 modules (8 bytes)"
void noticeBroadcast(size_t modules, size_t bytes);

// Data sent in the clear to a remote module (none: nobody in reach for this
// destination): it keeps them and, with a loopback and `echo`, sends them back.
Response deliverData(AirNode* target, uint16_t destination, const RadioPath& path, const Bytes& data, bool echo);

constexpr uint16_t kBroadcastAddress = 0xFFFF;

// Data in the clear for everybody: each module in reach that gets them keeps them.
template <typename Module, typename PathTo>
void broadcastData(const std::vector<Module*>& modules, const Bytes& data, PathTo pathTo)
{
    size_t reached = 0;
    for (Module* m : modules) {
        if (airExchange(*m, m->address(), pathTo(*m), false, "data").fate == RadioLink::Fate::Answered) {
            m->keepReceived(data);
            ++reached;
        }
    }
    noticeBroadcast(reached, data.size());
}

// A request to a remote module: `answer` runs unless the request is lost on
// the way; its writes are dropped when the answer is lost on the way back
// (what the module did stays done), and come the air's time later otherwise.
template <typename Answer>
Response overTheAir(AirNode& node, uint16_t address, const RadioPath& path, const std::string& what, Answer answer)
{
    RadioLink::Outcome outcome = airExchange(node, address, path, true, what);
    if (outcome.fate == RadioLink::Fate::LostOut)
        return Response::none();
    Response response = answer();
    if (outcome.fate == RadioLink::Fate::LostBack)
        response.writes.clear();
    else if (!response.writes.empty())
        response.writes.front().gapMs += outcome.delayMs;
    return response;
}

} // namespace radiosim
