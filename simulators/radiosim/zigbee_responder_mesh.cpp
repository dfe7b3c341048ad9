// Changes of the network between two scans: nodes moved, switched off and on,
// links made better or worse (control command "mesh").
#include "zigbee_responder.h"

#include <sstream>

namespace radiosim {

namespace {

constexpr const char* kUsage
    = "error mesh move ADDR X Y | mesh remove ADDR | mesh restore ADDR | mesh link ADDR ADDR LQI";

bool readAddress(const std::string& text, uint16_t* out)
{
    long long value = 0;
    bool good = parseNumberIn(text, 0, 0xFFFF, &value);
    *out = static_cast<uint16_t>(value);
    return good;
}

bool readMetres(const std::string& text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && *out >= -1e7 && *out <= 1e7;
}

} // namespace

std::optional<std::string> ZigbeeResponder::command(const std::string& word, const std::string& argument)
{
    if (word == "mesh")
        return meshCommand(argument);
    if (word == "radio")
        return networkRadioCommand(argument, m_modules);
    return std::nullopt;
}

ZigbeeModule* ZigbeeResponder::findModule(uint16_t address)
{
    for (auto& m : m_modules) {
        if (m.address() == address)
            return &m;
    }
    return nullptr;
}

std::string ZigbeeResponder::meshCommand(const std::string& argument)
{
    std::istringstream in(argument);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    uint16_t a = 0, b = 0;
    double x = 0, y = 0;
    long long lqi = 0;
    if (words.size() == 4 && words[0] == "move" && readAddress(words[1], &a) && readMetres(words[2], &x)
        && readMetres(words[3], &y))
        return moveNode(a, x, y);
    if (words.size() == 2 && (words[0] == "remove" || words[0] == "restore") && readAddress(words[1], &a))
        return switchNode(a, words[0] == "restore");
    if (words.size() == 4 && words[0] == "link" && readAddress(words[1], &a) && readAddress(words[2], &b)
        && parseNumberIn(words[3], 0, 255, &lqi))
        return setLink(a, b, static_cast<uint8_t>(lqi));
    return kUsage;
}

// In a generated mesh the node's links follow it; elsewhere only its place changes.
std::string ZigbeeResponder::moveNode(uint16_t address, double x, double y)
{
    ZigbeeModule* node = findModule(address);
    if (!node)
        return "error no module has the address " + std::to_string(address);
    node->position = Position { x, y };
    if (m_mesh)
        relinkMesh(m_modules, *m_mesh);
    return "ok";
}

// A node switched off answers nothing and drops out of its neighbours' reports.
std::string ZigbeeResponder::switchNode(uint16_t address, bool present)
{
    ZigbeeModule* node = findModule(address);
    if (!node)
        return "error no module has the address " + std::to_string(address);
    if (isLocal(*node))
        return "error the local module is always there";
    node->present = present;
    if (m_mesh)
        relinkMesh(m_modules, *m_mesh);
    return "ok";
}

// Both nodes report each other with this LQI (0: they no longer hear each other).
std::string ZigbeeResponder::setLink(uint16_t a, uint16_t b, uint8_t lqi)
{
    ZigbeeModule* first = findModule(a);
    ZigbeeModule* second = findModule(b);
    if (!first || !second || a == b)
        return "error a link joins two different modules of the network";
    if (m_mesh) {
        m_mesh->lqiOverrides[{ a, b }] = lqi;
        m_mesh->lqiOverrides[{ b, a }] = lqi;
        relinkMesh(m_modules, *m_mesh);
        return "ok";
    }
    setNeighbour(first->neighbours, b, lqi);
    setNeighbour(second->neighbours, a, lqi);
    return "ok";
}

} // namespace radiosim
