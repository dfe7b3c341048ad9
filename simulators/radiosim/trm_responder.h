/*
 * Declares the responder for TRM57x common frames. It keeps its modules in a privately inherited
 * BlockNetwork and dispatches each request by command code, first through a table of image
 * parameters and then through a table of member-function handlers.
 */
#pragma once

#include "block_network.h"
#include "common_frame.h"

namespace radiosim {

// A TRM57x network: checksummed common frames (7E ... 17), a table of
// parameters in a 110-byte image per module. Frames with a wrong sum get no answer.
class TrmResponder : public Responder, private BlockNetwork {
public:
    TrmResponder(std::vector<BlockModule> modules, NetworkOptions options);
    static std::unique_ptr<TrmResponder> fromScenario(JsonObject& root, const NetworkOptions& options);

    // Only common frames are accepted.
    bool accepts(FrameKind kind) const override { return kind == FrameKind::Common; }
    LengthAnswer requestLength(FrameKind kind, std::span<const uint8_t> bytes) const override;
    Response handle(const Frame& frame, uint64_t nowMs) override;
    // A copy of the whole responder, network state included.
    std::unique_ptr<Responder> clone() const override { return std::make_unique<TrmResponder>(*this); }
    Json::Value state() const override { return networkState("trm57x"); }
    void change(const Json::Value& changes) override;
    const Bytes* lastImage() const override { return image(); }
    const NetworkOptions& options() const override { return m_options; }
    std::optional<std::string> command(const std::string& word, const std::string& argument) override
    {
        return radioControl(word, argument);
    }

    // One row of the parameter table: the command code, where its bytes lie in the image, how many
    // there are, and whether a write with flags 0x03 may change them.
    struct Parameter {
        uint8_t code;
        uint16_t offset; // in the image
        uint8_t length;
        bool writable;
    };

private:
    using Handler = Response (TrmResponder::*)(const CommonFrame& request, BlockModule& target);
    // Pairs a command code with the member function that handles it; handle searches kCommands in
    // order.
    struct Command {
        uint8_t code;
        Handler handler;
    };
    static const Command kCommands[];

    Bytes frameFrom(const CommonFrame& request, const BlockModule& from, Bytes payload, bool success) const;
    // Payload defaults to empty and success to true, the plain acknowledgement most handlers send.
    Response reply(const CommonFrame& request, const BlockModule& from, Bytes payload = {}, bool success = true) const;

    Response parameter(const CommonFrame& request, BlockModule& target, const Parameter& p);
    Response temporary(const CommonFrame& request, BlockModule& target);
    Response readAll(const CommonFrame& request, BlockModule& target);
    Response reset(const CommonFrame& request, BlockModule& target);
    Response factoryReset(const CommonFrame& request, BlockModule& target);
    Response signal(const CommonFrame& request, BlockModule& target);
    Response search(const CommonFrame& request, BlockModule& target);
    Response login(const CommonFrame& request, BlockModule& target);
    Response enableConfig(const CommonFrame& request, BlockModule& target);
    Response adHoc(const CommonFrame& request, BlockModule& target);
    Response enterUpgrade(const CommonFrame& request, BlockModule& target);
    Response upgrade(const CommonFrame& request, BlockModule& target);
    Response sendWithDest(const CommonFrame& request, BlockModule& target);
    Response recvWithSource(const CommonFrame& request, BlockModule& target);
    // Queries or sets one boolean setting of the target for sendWithDest and recvWithSource.
    Response flag(const CommonFrame& request, BlockModule& target, bool& setting);
};

} // namespace radiosim
