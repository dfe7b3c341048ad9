#include "fault_plan.h"

#include "common_frame.h"

#include <cstdlib>
#include <sstream>

namespace radiosim {

namespace {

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
    { "xnak", FaultKind::XmNak, false, 1 },
    { "xdrop", FaultKind::XmDrop, false, 1 },
    { "xcancel", FaultKind::XmCancel, false, 1 },
    { "xnakstart", FaultKind::XmNakStart, false, 0 },
};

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

} // namespace

bool parseFault(const std::string& text, Fault* out, std::string* error)
{
    *out = Fault {};
    std::vector<std::string> parts = splitAt(text, ':');
    if (parts.empty() || !parseKind(parts[0], out, error))
        return false;
    size_t i = 1;
    if (i < parts.size() && parts[i] != "once" && !parseCommand(parts[i++], out, error))
        return false;
    if (i < parts.size() && parts[i] == "once") {
        out->once = true;
        ++i;
    }
    if (i < parts.size()) {
        *error = "unexpected \"" + parts[i] + "\" in \"" + text + "\"";
        return false;
    }
    return true;
}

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

void FaultPlan::apply(std::optional<uint8_t> command, Response& response)
{
    // Order matters: the status is set before garbage shifts it, the split comes last.
    static constexpr FaultKind kOrder[] = { FaultKind::Silence, FaultKind::Fail, FaultKind::Delay, FaultKind::Garbage,
        FaultKind::Split, FaultKind::XmNak, FaultKind::XmDrop, FaultKind::XmCancel, FaultKind::XmNakStart };
    TransferFaults transferFaults;
    for (FaultKind kind : kOrder) {
        for (auto it = m_faults.begin(); it != m_faults.end();) {
            bool matches = it->kind == kind && (!it->command || it->command == command);
            if (matches && applyOne(*it, response, transferFaults) && it->once)
                it = m_faults.erase(it);
            else
                ++it;
        }
    }
    if (response.transfer)
        response.transfer->setFaults(transferFaults);
}

bool FaultPlan::applyOne(const Fault& fault, Response& response, TransferFaults& tf)
{
    auto& writes = response.writes;
    switch (fault.kind) {
    case FaultKind::Silence:
        if (writes.empty() && !response.transfer)
            return false;
        writes.clear();
        response.transfer.reset();
        return true;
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
    case FaultKind::XmNak:
    case FaultKind::XmDrop:
    case FaultKind::XmCancel:
    case FaultKind::XmNakStart:
        if (!response.transfer)
            return false;
        if (fault.kind == FaultKind::XmNak)
            tf.nakBlock = fault.value;
        else if (fault.kind == FaultKind::XmDrop)
            tf.dropBlock = fault.value;
        else if (fault.kind == FaultKind::XmCancel)
            tf.cancelBlock = fault.value;
        else
            tf.nakStart = true;
        return true;
    }
    return false;
}

} // namespace radiosim
