// radiosim's own inputs: scenario files ('S' then the file), and control
// command lines on standard input mixed with requests from the link ("rx" and
// hex bytes) against a ZigBee, LoRa or TRM57x network or a generated mesh
// ('Z', 'L', 'T', 'M' then the lines). Nothing is written and nothing is bound.
#include "control.h"
#include "diagnostics.h"
#include "frame_parser.h"
#include "json_object.h"
#include "scenario.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

using namespace radiosim;

class QuietHost : public ControlHost {
public:
    void quit() override { }
    bool saveFile(const std::string&, const Bytes&) override { return false; }
    void hangup(uint32_t) override { }
    void noise(size_t) override { }
    void emit(Bytes) override { }
};

void scenarioFile(const std::string& text)
{
    try {
        std::unique_ptr<Responder> network = makeResponder(parseJson(text, "scenario"), {});
        compactJson(network->state());
    } catch (const ScenarioError&) {
        // A clear refusal is the expected outcome for most inputs.
    }
}

// Made once; each input works on a copy.
std::unique_ptr<Responder> network(char which)
{
    static const std::unique_ptr<Responder> kZigbee
        = makeResponder(parseJson(defaultScenario(Family::Zigbee), "zigbee"), {});
    static const std::unique_ptr<Responder> kLora = makeResponder(parseJson(defaultScenario(Family::Lora), "lora"), {});
    static const std::unique_ptr<Responder> kTrm57x
        = makeResponder(parseJson(defaultScenario(Family::Trm57x), "trm57x"), {});
    static const std::unique_ptr<Responder> kMesh = makeResponder(meshScenario(40, "QORNET"), {});
    switch (which) {
    case 'L': return kLora->clone();
    case 'T': return kTrm57x->clone();
    case 'M': return kMesh->clone();
    default: return kZigbee->clone();
    }
}

// Control lines, and "rx HEX" lines whose bytes come from the link.
void lines(char which, const std::string& text)
{
    std::unique_ptr<Responder> net = network(which);
    FaultPlan faults;
    QuietHost host;
    ControlCommands control(*net, faults, host);
    FrameParser parser(*net);
    std::istringstream in(text);
    uint64_t now = 0;
    for (std::string line; std::getline(in, line);) {
        Bytes bytes;
        if (line.rfind("rx ", 0) != 0 || !parseHexText(line.substr(3), &bytes)) {
            control.run(line);
            continue;
        }
        parser.feed(bytes);
        while (std::optional<Frame> frame = parser.next(true)) {
            Response response = net->handle(*frame, now += 100);
            faults.apply(frame->command(), response);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool muted = (muteDiagnostics(true), true);
    (void)muted;
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 'S')
        scenarioFile(text);
    else if (data[0] == 'Z' || data[0] == 'L' || data[0] == 'T' || data[0] == 'M')
        lines(static_cast<char>(data[0]), text);
    return 0;
}
