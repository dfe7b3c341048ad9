#pragma once

#include "frame.h"
#include "radio_link.h"
#include "response.h"

#include <json/value.h>

#include <memory>
#include <optional>
#include <string>

namespace radiosim {

// Settings of the whole simulated network that the command line may override.
struct NetworkOptions {
    bool xmodemCrc = true; // module-side receiver starts with "C" (else NAK: checksum)
    size_t backupBlockSize = 128; // blocks the module sends a backup in (128 or 1024)
    uint64_t seed = 1; // of everything random: mesh places, link figures, noise
    size_t topologyBatch = 3; // topology reports per write
    RadioSettings radio; // of every remote module that does not set its own
};

// Each module's radio link draws from a sequence of its own.
constexpr uint64_t kRadioSalt = 0x726164696F;

// A module family: the local module on the link and the remote modules it
// reaches over the air. It knows where its requests end and answers them.
class Responder : public FrameRules {
public:
    virtual Response handle(const Frame& frame, uint64_t nowMs) = 0;
    // A network in the same state, going its own way from now on.
    virtual std::unique_ptr<Responder> clone() const = 0;
    // The whole network as JSON (the `state` command).
    virtual Json::Value state() const = 0;
    // Changes modules as the JSON says (the `set` command); throws ScenarioError.
    virtual void change(const Json::Value& changes) = 0;
    // The image received last (firmware or restore), if any.
    virtual const Bytes* lastImage() const = 0;
    virtual const NetworkOptions& options() const = 0;
    // A control command only some families know (such as "mesh"): the answer
    // line, or nothing when this family has no such command.
    virtual std::optional<std::string> command(const std::string& word, const std::string& argument)
    {
        (void)word;
        (void)argument;
        return std::nullopt;
    }
};

} // namespace radiosim
