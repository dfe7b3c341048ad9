#pragma once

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
    XmNak, // transfers: NAK block `value` once
    XmDrop, // transfers: leave block `value` unanswered once
    XmCancel, // transfers: cancel at block `value`
    XmNakStart, // transfers: start with NAK (checksum mode)
};

struct Fault {
    FaultKind kind = FaultKind::Garbage;
    uint32_t value = 0;
    std::optional<uint8_t> command; // only replies to this command
    bool once = false; // only the next matching reply
};

// Grammar: KIND[=VALUE][:CMD][:once], CMD two hex digits.
bool parseFault(const std::string& text, Fault* out, std::string* error);

constexpr uint8_t kGarbage[] = { 0x00, 0xFF, 0x13, 0x37 };
constexpr uint32_t kSplitGapMs = 30;

// The faults in force. Replies pass through `apply` before they are written.
class FaultPlan {
public:
    // "none" clears the plan; anything else adds one fault.
    bool add(const std::string& text, std::string* error);
    void clear() { m_faults.clear(); }
    bool empty() const { return m_faults.empty(); }

    // Changes the response to a request with this command; a one-time fault
    // that took effect is used up.
    void apply(std::optional<uint8_t> command, Response& response);

private:
    bool applyOne(const Fault& fault, Response& response, TransferFaults& transferFaults);

    std::vector<Fault> m_faults;
};

} // namespace radiosim
