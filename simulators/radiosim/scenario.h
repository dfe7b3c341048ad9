#pragma once

#include "responder.h"

#include <memory>
#include <optional>
#include <string>

namespace radiosim {

enum class Family { Zigbee, Lora, Trm57x };

std::optional<Family> familyFromName(const std::string& name);

// Command-line settings that win over the scenario's.
struct ScenarioOverrides {
    std::optional<bool> xmodemCrc;
    std::optional<size_t> backupBlockSize;
    std::optional<uint64_t> seed;
};

// Builds the network a scenario describes; throws ScenarioError naming the
// place of the first problem.
std::unique_ptr<Responder> makeResponder(const Json::Value& root, const ScenarioOverrides& overrides);
std::unique_ptr<Responder> loadScenarioFile(const std::string& path, const ScenarioOverrides& overrides);

// The built-in network of a family (JSON text in the scenario format).
const char* defaultScenario(Family family);
// A generated ZigBee mesh of `nodes` nodes (QorMesh or QORNET), in the scenario format.
Json::Value meshScenario(size_t nodes, const std::string& workType);

} // namespace radiosim
