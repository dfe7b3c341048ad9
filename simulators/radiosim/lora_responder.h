/*
 * Declares the LoRa responder, which offers the Responder interface the simulator drives and takes
 * its module storage, state, changes and radio commands privately from BlockNetwork. On top of
 * that it adds only frame dispatch through two static command tables, with one member handler per
 * command. Every handler shares one signature so that a table entry can point at any of them.
 */
#pragma once

#include "block_network.h"

namespace radiosim {

// A LoRa network (configuration frames AB BC CD and extension frames DE DF EF):
// each module keeps its configuration in one 72-byte block.
class LoraResponder : public Responder, private BlockNetwork {
public:
    LoraResponder(std::vector<BlockModule> modules, NetworkOptions options);
    // Builds the modules from the scenario's root object using this responder's field layout and
    // defaults.
    static std::unique_ptr<LoraResponder> fromScenario(JsonObject& root, const NetworkOptions& options);

    bool accepts(FrameKind kind) const override;
    LengthAnswer requestLength(FrameKind kind, std::span<const uint8_t> bytes) const override;
    Response handle(const Frame& frame, uint64_t nowMs) override;
    // The copy constructor copies the modules together with the responder's temporary settings.
    std::unique_ptr<Responder> clone() const override { return std::make_unique<LoraResponder>(*this); }
    Json::Value state() const override { return networkState("lora"); }
    void change(const Json::Value& changes) override { changeNetwork(changes); }
    const Bytes* lastImage() const override { return image(); }
    const NetworkOptions& options() const override { return m_options; }
    std::optional<std::string> command(const std::string& word, const std::string& argument) override
    {
        return radioControl(word, argument);
    }

private:
    using Request = std::span<const uint8_t>;
    using Handler = Response (LoraResponder::*)(Request request, BlockModule& target);
    struct Command {
        // Command byte, at offset 3 of the request.
        uint8_t code;
        uint8_t length; // whole request
        bool addressed; // Ah Al at bytes 4 and 5 choose the module
        Handler handler;
    };
    static const Command kConfigCommands[];
    static const Command kExtensionCommands[];
    // Null when the code is not in the table for that frame kind.
    static const Command* findCommand(FrameKind kind, uint8_t code);

    Response readLocal(Request request, BlockModule& target);
    Response readRemote(Request request, BlockModule& target);
    Response write(Request request, BlockModule& target);
    Response reset(Request request, BlockModule& target);
    Response factoryReset(Request request, BlockModule& target);
    Response recvWithSource(Request request, BlockModule& target);
    Response sendWithDest(Request request, BlockModule& target);
    Response passwordSwitch(Request request, BlockModule& target);
    Response login(Request request, BlockModule& target);
    Response prepareUpgrade(Request request, BlockModule& target);
    Response startUpgrade(Request request, BlockModule& target);
    Response search(Request request, BlockModule& target);
    Response adHoc(Request request, BlockModule& target);
    Response tempChannel(Request request, BlockModule& target);
    Response tempSendMode(Request request, BlockModule& target);
    Response tempDestination(Request request, BlockModule& target);
    Response signal(Request request, BlockModule& target);
};

} // namespace radiosim
