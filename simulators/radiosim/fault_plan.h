#pragma once

#include "random.h"
#include "response.h"
#include "transfer.h"

#include <optional>
#include <string>
#include <vector>

namespace radiosim {

enum class FaultKind {
    Garbage, // junk bytes in front of the reply
    Split, // the reply in two writes about 30 ms apart
    Fail, // a failure status where the reply has one
    Silence, // no reply at all
    Delay, // the reply `value` ms later
    Cut, // the reply cut to `value` bytes (0: half), the rest never sent
    Noise, // `value` random bytes on their own after the reply
    Hangup, // the link goes away for `value` ms instead of the reply
    XmNak, // transfers: NAK block `value` once
    XmDrop, // transfers: leave block `value` unanswered once
    XmCancel, // transfers: cancel at block `value`
    XmHangup, // transfers: the link goes away at block `value`
    XmSilence, // transfers: nothing more from block `value` on
    XmNakStart, // transfers: start with NAK (checksum mode)
};

struct Fault {
    FaultKind kind = FaultKind::Garbage;
    uint32_t value = 0;
    std::optional<uint8_t> command; // only replies to this command
    uint32_t after = 0; // matching requests to let pass first
    bool once = false; // only the next matching reply
};

// Grammar: KIND[=VALUE][:CMD][:after=N][:once], CMD two hex digits.
bool parseFault(const std::string& text, Fault* out, std::string* error);

constexpr uint8_t kGarbage[] = { 0x00, 0xFF, 0x13, 0x37 };
constexpr uint32_t kSplitGapMs = 30;
constexpr uint32_t kNoiseGapMs = 20;

// The faults in force. Replies pass through `apply` before they are written.
class FaultPlan {
public:
    // The noise is random, from this seed.
    void seed(uint64_t seed) { m_random = Random(mixSeed(seed, 0x6E6F697365)); }
    // "none" clears the plan; anything else adds one fault.
    bool add(const std::string& text, std::string* error);
    void clear() { m_faults.clear(); }
    bool empty() const { return m_faults.empty(); }

    // Changes the response to a request with this command; a one-time fault
    // that took effect is used up.
    void apply(std::optional<uint8_t> command, Response& response);
    Bytes noise(size_t count);

private:
    bool applyOne(const Fault& fault, Response& response, TransferFaults& transferFaults);
    static bool applyToTransfer(const Fault& fault, Response& response, TransferFaults& transferFaults);
    static bool cut(uint32_t keep, Response& response);

    std::vector<Fault> m_faults;
    Random m_random { mixSeed(1, 0x6E6F697365) };
};

} // namespace radiosim
