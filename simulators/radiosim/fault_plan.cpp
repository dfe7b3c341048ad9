/*
 * Turns fault descriptions such as "delay=500:D1:once" into Fault records held by FaultPlan, and
 * applies them to each Response before it is written. add runs parseFault, which uses splitAt,
 * parseKind and parseQualifier. apply first picks the faults whose command filter and "after"
 * countdown let them act on this request. It then runs applyOne for them kind by kind in a fixed
 * order, gathers block-level faults into one TransferFaults for a surviving transfer, and drops
 * "once" faults that took effect. Noise bytes come from the seeded Random, so a given seed repeats
 * the same noise.
 */
#include "fault_plan.h"

#include "bytes.h"
#include "common_frame.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace radiosim {

namespace {

// When there is no "=VALUE", defaultValue is used: 8 bytes for noise, 1000 ms for hangup and block
// 1 for the transfer kinds. Only "delay" has needsValue set, so a bare "delay" is rejected.
struct KindName {
    const char* name;
    FaultKind kind;
    bool needsValue;
    uint32_t defaultValue;
};

constexpr KindName kKinds[] = {
    { "garbage", FaultKind::Garbage, false, 0 },
    { "split", FaultKind::Split, false, 0 },
    { "fail", FaultKind::Fail, false, 0 },
    { "silence", FaultKind::Silence, false, 0 },
    { "delay", FaultKind::Delay, true, 0 },
    { "cut", FaultKind::Cut, false, 0 },
    { "noise", FaultKind::Noise, false, 8 },
    { "hangup", FaultKind::Hangup, false, 1000 },
    { "xnak", FaultKind::XmNak, false, 1 },
    { "xdrop", FaultKind::XmDrop, false, 1 },
    { "xcancel", FaultKind::XmCancel, false, 1 },
    { "xhangup", FaultKind::XmHangup, false, 1 },
    { "xsilence", FaultKind::XmSilence, false, 1 },
    { "xnakstart", FaultKind::XmNakStart, false, 0 },
};

// This caps both the "noise" fault and its default of 8. parseFault rejects 0 and anything above
// this.
constexpr uint32_t kMaxNoise = 4096;

// std::getline yields no part after a trailing separator, so one is added. For example, "fail:"
// gives ["fail", ""], and the empty qualifier is then rejected rather than silently ignored.
// "a::b" gives ["a", "", "b"].
std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The kind name is everything before the first '='. The value must be plain decimal up to 600000.
// For example, "delay=500" gives Delay with value 500, while "delay=5x" and "delay=" both fail.
// "noise=0" passes here and is refused later in parseFault.
bool parseKind(const std::string& text, Fault* out, std::string* error)
{
    size_t eq = text.find('=');
    std::string name = text.substr(0, eq);
    for (const auto& k : kKinds) {
        if (name != k.name)
            continue;
        out->kind = k.kind;
        out->value = k.defaultValue;
        if (eq == std::string::npos) {
            if (k.needsValue)
                *error = name + " needs a value, as in " + name + "=500";
            return !k.needsValue;
        }
        char* end = nullptr;
        std::string value = text.substr(eq + 1);
        unsigned long number = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || number > 600000) {
            *error = "bad value \"" + value + "\" for " + name;
            return false;
        }
        out->value = static_cast<uint32_t>(number);
        return true;
    }
    *error = "unknown fault \"" + name + "\"";
    return false;
}

// This accepts one or two hex digits, so "D1" gives 0xD1 and "7" gives 0x07, while "0D1" is
// refused by the length check.
bool parseCommand(const std::string& text, Fault* out, std::string* error)
{
    char* end = nullptr;
    unsigned long code = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || text.size() > 2 || *end != '\0' || code > 0xFF) {
        *error = "bad command \"" + text + "\" (two hex digits such as D1)";
        return false;
    }
    out->command = static_cast<uint8_t>(code);
    return true;
}

// Qualifiers may come in any order. "once" and "after=N" (0 to 1000000) may each be given.
// Anything else is tried as the command filter.
bool parseQualifier(const std::string& part, Fault* out, std::string* error)
{
    if (part == "once") {
        out->once = true;
        return true;
    }
    if (part.rfind("after=", 0) == 0) {
        long long after = 0;
        if (parseNumberIn(part.substr(6), 0, 1000000, &after)) {
            out->after = static_cast<uint32_t>(after);
            return true;
        }
        *error = "bad \"" + part + "\" (after=N: requests to let pass first)";
        return false;
    }
    // A second command part fails here without setting an error, so parseFault reports it as
    // "unexpected".
    return !out->command && parseCommand(part, out, error);
}

} // namespace

// Example: "xnak=3:D1:after=2:once" gives kind XmNak, value 3, command 0xD1, after 2 and once
// true. *out is reset first, so nothing from an earlier parse leaks into it.
bool parseFault(const std::string& text, Fault* out, std::string* error)
{
    *out = Fault {};
    std::vector<std::string> parts = splitAt(text, ':');
    if (parts.empty() || !parseKind(parts[0], out, error))
        return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!parseQualifier(parts[i], out, error)) {
            // The generic message is used only when the failing qualifier left no message of its
            // own.
            if (error->empty())
                *error = "unexpected \"" + parts[i] + "\" in \"" + text + "\"";
            return false;
        }
    }
    // This is checked after the qualifiers, so the range holds whether the count came from the
    // default or from "noise=N".
    if (out->kind == FaultKind::Noise && (out->value == 0 || out->value > kMaxNoise)) {
        *error = "noise needs 1 to " + std::to_string(kMaxNoise) + " bytes";
        return false;
    }
    return true;
}

// On a parse failure the plan is left as it was. "none" empties it and adds nothing.
bool FaultPlan::add(const std::string& text, std::string* error)
{
    if (text == "none") {
        clear();
        return true;
    }
    Fault fault;
    if (!parseFault(text, &fault, error))
        return false;
    m_faults.push_back(fault);
    return true;
}

// Example: a fault "fail:D1:after=2" lets the first two requests with command D1 pass unchanged,
// counting after down to 0, and fails every D1 request from the third on. A fault with a command
// filter never matches a request whose command is empty.
void FaultPlan::apply(std::optional<uint8_t> command, Response& response)
{
    // Order matters: the status is set before garbage shifts it, the split and the noise come last.
    static constexpr FaultKind kOrder[] = { FaultKind::Silence, FaultKind::Hangup, FaultKind::Fail, FaultKind::Delay,
        FaultKind::Garbage, FaultKind::Cut, FaultKind::Split, FaultKind::Noise, FaultKind::XmNak, FaultKind::XmDrop,
        FaultKind::XmCancel, FaultKind::XmHangup, FaultKind::XmSilence, FaultKind::XmNakStart };
    // These pointers into m_faults stay valid because m_faults is not changed until the erase
    // below.
    std::vector<Fault*> inForce;
    for (auto& fault : m_faults) {
        if (fault.command && fault.command != command)
            continue;
        if (fault.after > 0)
            --fault.after; // this request passes; the fault waits for a later one
        else
            inForce.push_back(&fault);
    }
    TransferFaults transferFaults;
    std::vector<const Fault*> usedUp;
    // Faults run grouped by kind in kOrder, not in the order they were added. So once Silence or
    // Hangup has emptied the writes, Delay, Garbage, Cut and Split find nothing and report no
    // effect, but Noise still adds its bytes.
    for (FaultKind kind : kOrder) {
        for (Fault* fault : inForce) {
            // A "once" fault is used up only when applyOne reports that it changed the response.
            // One that found nothing to act on stays for a later reply.
            if (fault->kind == kind && applyOne(*fault, response, transferFaults) && fault->once)
                usedUp.push_back(fault);
        }
    }
    // Faults are matched by address, so two identical faults added separately are told apart and
    // only the used one goes.
    std::erase_if(
        m_faults, [&](const Fault& f) { return std::find(usedUp.begin(), usedUp.end(), &f) != usedUp.end(); });
    // Block-level faults reach the transfer in one call, and only if no earlier fault (Silence,
    // Hangup, Fail or Cut) has removed it.
    if (response.transfer)
        response.transfer->setFaults(transferFaults);
}

// Each call draws from the same generator, so the bytes depend on the seed and on how much noise
// has been drawn before.
Bytes FaultPlan::noise(size_t count)
{
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(m_random.next());
    return bytes;
}

// Only the first write is cut. Example: with 10 bytes and keep 0 it keeps 5; with keep 4 it keeps
// 4. With keep 10 or more, or a reply under 2 bytes, nothing changes and false is returned. Later
// writes and any transfer are dropped.
bool FaultPlan::cut(uint32_t keep, Response& response)
{
    auto& writes = response.writes;
    size_t size = writes.empty() ? 0 : writes.front().bytes.size();
    size_t kept = keep ? keep : size / 2;
    if (size < 2 || kept == 0 || kept >= size)
        return false;
    writes.front().bytes.resize(kept);
    writes.resize(1); // the rest of the answer never comes
    response.transfer.reset();
    return true;
}

// Returns whether the response was changed, which decides whether a "once" fault is used up.
bool FaultPlan::applyOne(const Fault& fault, Response& response, TransferFaults& tf)
{
    auto& writes = response.writes;
    switch (fault.kind) {
    // An already empty reply counts as no effect, so a "once" silence waits for a reply that has
    // something to silence.
    case FaultKind::Silence:
        if (writes.empty() && !response.transfer)
            return false;
        writes.clear();
        response.transfer.reset();
        return true;
    // This always takes effect, even on an empty reply, because the link going away is itself the
    // effect.
    case FaultKind::Hangup:
        writes.clear();
        response.transfer.reset();
        response.hangupMs = fault.value;
        return true;
    // Common frames get their result code rewritten through setCommonResult. Other writes get
    // kStatusFail at statusAt, if that offset lies inside the bytes. A write with neither is left
    // alone.
    case FaultKind::Fail: {
        bool changed = false;
        for (auto& w : writes) {
            if (w.commonFrame)
                setCommonResult(w.bytes, kCommonResultFailure);
            else if (w.statusAt && *w.statusAt < w.bytes.size())
                w.bytes[*w.statusAt] = kStatusFail;
            changed = changed || w.commonFrame || w.statusAt;
        }
        if (changed)
            response.transfer.reset(); // a module that refuses does not start the transfer
        return changed;
    }
    case FaultKind::Delay:
        if (writes.empty())
            return false;
        writes.front().gapMs += fault.value;
        return true;
    case FaultKind::Garbage:
        if (writes.empty())
            return false;
        writes.front().bytes.insert(writes.front().bytes.begin(), std::begin(kGarbage), std::end(kGarbage));
        return true;
    case FaultKind::Cut: return cut(fault.value, response);
    // Example: a 7-byte first write becomes 3 bytes, then 4 bytes 30 ms later. The second half is
    // inserted right after the first, so any later writes keep their order.
    case FaultKind::Split: {
        if (writes.empty() || writes.front().bytes.size() < 2)
            return false;
        ReplyWrite& first = writes.front();
        ReplyWrite second
            = ReplyWrite::after(kSplitGapMs, Bytes(first.bytes.begin() + first.bytes.size() / 2, first.bytes.end()));
        first.bytes.resize(first.bytes.size() / 2);
        writes.insert(writes.begin() + 1, std::move(second));
        return true;
    }
    // The noise is its own write, appended after everything else in the reply, even when the reply
    // itself is empty.
    case FaultKind::Noise: writes.push_back(ReplyWrite::after(kNoiseGapMs, noise(fault.value))); return true;
    // Every kind not handled above is a transfer kind, which only marks a block in the
    // TransferFaults.
    default: return applyToTransfer(fault, response, tf);
    }
}

// Without a transfer in the response this has no effect, so such a fault waits. If two faults of
// the same kind are in force, the one later in the plan sets the block.
bool FaultPlan::applyToTransfer(const Fault& fault, Response& response, TransferFaults& tf)
{
    if (!response.transfer)
        return false;
    switch (fault.kind) {
    case FaultKind::XmNak: tf.nakBlock = fault.value; break;
    case FaultKind::XmDrop: tf.dropBlock = fault.value; break;
    case FaultKind::XmCancel: tf.cancelBlock = fault.value; break;
    case FaultKind::XmHangup: tf.hangupBlock = fault.value; break;
    case FaultKind::XmSilence: tf.silenceBlock = fault.value; break;
    default: tf.nakStart = true; break;
    }
    return true;
}

} // namespace radiosim
