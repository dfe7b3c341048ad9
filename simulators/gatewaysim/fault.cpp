/*
 * Parses fault specifications from text and keeps the active faults that devices consult while
 * handling traffic. parseFault splits the text on colons, takes the kind from the first part, and
 * fills the optional filters from the rest in a fixed order. FaultSet then answers three
 * questions: whether a request is silenced, which effects spoil an answer on a given channel, and
 * after how many bytes an upload stalls. Matching "once" faults are erased as they take effect.
 */
#include "fault.h"

#include "json_frame.h"

#include <arpa/inet.h>

#include <sstream>

namespace gatewaysim {

const char* const kFaultGrammar
    = "  FAULT[:IP][:cmd=C[.S]][:at=K][:once], FAULT one of:\n"
      "      silence        drop requests, answer nothing\n"
      "      wrong          answer with a reply that fails the protocol check (search/page\n"
      "                     answers one byte short, JSON answers with the next command\n"
      "                     number, AT answers ERROR, uploads a failure text)\n"
      "      delay=MS       send every answer MS milliseconds late (0-60000)\n"
      "      crc, swapcrc   JSON answers with a wrong checksum / the checksum low byte first\n"
      "      session, index JSON answers with another session id / package index\n"
      "      result=N       JSON answers with result byte N (1-255)\n"
      "      oversize       JSON answers carrying 1100 data bytes\n"
      "      drop, dup      the request is carried out, its answer lost / sent twice\n"
      "      stall=BYTES    a firmware upload on TCP 6854 stops being read after BYTES\n"
      "      clouderr=N     the cloud service answers a device command with error code N\n"
      "      IP limits the fault to one device; cmd= and at= to JSON requests of that\n"
      "      command (and sub-command) and package index; once ends it after its first effect.\n";

namespace {

std::vector<std::string> splitColons(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':'))
        parts.push_back(part);
    // getline gives no empty last part after a trailing colon, so one is added here; "delay=5:"
    // gives ["delay=5", ""], and the empty part then fails as a qualifier.
    if (!text.empty() && text.back() == ':')
        parts.push_back("");
    return parts;
}

// A decimal number from `from` to the end of `text`, within [min, max].
bool readNumber(const std::string& text, size_t from, int min, int max, int* value)
{
    // The limit of six digits keeps stoi within int; an empty tail fails, and so does any sign or
    // space.
    if (from >= text.size() || text.size() - from > 6)
        return false;
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    *value = std::stoi(text.substr(from));
    // "delay=60001" reads 60001 and then fails the range check.
    return *value >= min && *value <= max;
}

const struct {
    const char* word;
    Fault::Kind kind;
    int min, max; // for "word=N"; max 0 = the word takes no number
} kKinds[] = {
    { "silence", Fault::Kind::Silence, 0, 0 },
    { "wrong", Fault::Kind::Wrong, 0, 0 },
    { "delay", Fault::Kind::Delay, 0, 60000 },
    { "crc", Fault::Kind::BadCrc, 0, 0 },
    { "swapcrc", Fault::Kind::SwappedCrc, 0, 0 },
    { "session", Fault::Kind::Session, 0, 0 },
    { "index", Fault::Kind::Index, 0, 0 },
    { "result", Fault::Kind::Result, 1, 255 },
    { "oversize", Fault::Kind::Oversize, 0, 0 },
    { "drop", Fault::Kind::Drop, 0, 0 },
    { "dup", Fault::Kind::Duplicate, 0, 0 },
    { "stall", Fault::Kind::Stall, 0, 100000000 },
    { "clouderr", Fault::Kind::CloudError, 1, 255 },
};

bool parseKind(const std::string& word, Fault* fault)
{
    size_t eq = word.find('=');
    std::string name = word.substr(0, eq);
    for (const auto& k : kKinds) {
        if (name != k.word)
            continue;
        fault->kind = k.kind;
        // A word that takes no number must carry no '=', so "silence=3" fails.
        if (k.max == 0)
            return eq == std::string::npos;
        return eq != std::string::npos && readNumber(word, eq + 1, k.min, k.max, &fault->value);
    }
    return false;
}

bool parseCommand(const std::string& part, Fault* fault)
{
    size_t dot = part.find('.');
    int command = 0, sub = 0;
    // With no dot, substr takes the whole part, and the digits start after "cmd="; "cmd=7.2" gives
    // command 7 and sub 2, while "cmd=7." fails on its empty sub.
    if (!readNumber(part.substr(0, dot), 4, 0, 255, &command))
        return false;
    if (dot != std::string::npos && !readNumber(part, dot + 1, 0, 255, &sub))
        return false;
    fault->command = static_cast<uint8_t>(command);
    // Without a dot, sub stays unset, and the filter matches any sub-command.
    if (dot != std::string::npos)
        fault->sub = static_cast<uint8_t>(sub);
    return true;
}

// The parts after the kind, in their fixed order: IP, cmd=, at=, once.
bool parseQualifier(const std::string& part, size_t position, size_t count, Fault* fault, int* stage)
{
    in_addr addr {};
    int index = 0;
    // An address is accepted only as the first qualifier, and stage never goes back, so
    // "at=3:cmd=1" fails.
    if (*stage < 1 && position == 1 && inet_pton(AF_INET, part.c_str(), &addr) == 1) {
        fault->ip = addr.s_addr;
        *stage = 1;
    } else if (*stage < 2 && part.rfind("cmd=", 0) == 0 && parseCommand(part, fault)) {
        *stage = 2;
    } else if (*stage < 3 && part.rfind("at=", 0) == 0 && readNumber(part, 3, 0, 65535, &index)) {
        fault->index = static_cast<uint16_t>(index);
        *stage = 3;
    } else if (part == "once" && position == count - 1) {
        fault->once = true;
    } else {
        return false;
    }
    return true;
}

} // namespace

std::optional<Fault> parseFault(const std::string& text, std::string* error)
{
    auto parts = splitColons(text);
    Fault fault;
    // parts is empty only for empty text, and the kind word must match an entry of kKinds exactly.
    if (parts.empty() || !parseKind(parts[0], &fault)) {
        *error = "unknown fault \"" + text + "\"";
        return std::nullopt;
    }
    int stage = 0;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!parseQualifier(parts[i], i, parts.size(), &fault, &stage)) {
            *error = "bad part \"" + parts[i] + "\" in fault \"" + text + "\"";
            return std::nullopt;
        }
    }
    return fault;
}

bool FaultSet::applies(const Fault& f, const FaultTarget& target)
{
    // The address filter compares network-order addresses.
    if (f.ip && *f.ip != target.ip)
        return false;
    // Without command or index filters, a fault matches any answer of its device; with either
    // filter, only a target that carries a matching request matches.
    if (!f.command && !f.index)
        return true;
    const JsonFrame* r = target.request;
    return r && (!f.command || *f.command == r->command) && (!f.sub || *f.sub == r->sub)
        && (!f.index || *f.index == r->index);
}

std::vector<Fault>::iterator FaultSet::spend(std::vector<Fault>::iterator it)
{
    // erase returns the element after the removed one, so loops that use this result continue
    // where they were.
    return it->once ? m_faults.erase(it) : it + 1;
}

bool FaultSet::takeSilence(const FaultTarget& target)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind == Fault::Kind::Silence && applies(*it, target)) {
            // Only the first matching silence fault is spent, and the loop ends at once.
            spend(it);
            return true;
        }
    }
    return false;
}

namespace {

using Channel = FaultTarget::Channel;

// Which answers a kind of fault can spoil.
bool spoils(Fault::Kind kind, Channel channel)
{
    // Delay spoils every channel, Wrong all but the cloud, and Drop and Duplicate only stream and
    // JSON answers; the JSON-only kinds fall to the default.
    switch (kind) {
    case Fault::Kind::Delay: return true;
    case Fault::Kind::Wrong: return channel != Channel::Cloud;
    case Fault::Kind::CloudError: return channel == Channel::Cloud;
    case Fault::Kind::Drop:
    case Fault::Kind::Duplicate: return channel == Channel::Stream || channel == Channel::Json;
    case Fault::Kind::Silence:
    case Fault::Kind::Stall: return false;
    default: return channel == Channel::Json;
    }
}

// Sets the effect of one fault; false when a fault of that kind already had it.
bool applyEffect(const Fault& f, ReplyFault& r)
{
    // take sets the flag and reports true only the first time, so a second fault of the same kind
    // is left unspent for a later answer.
    auto take = [](bool& flag) { return !flag && (flag = true); };
    switch (f.kind) {
    case Fault::Kind::Wrong: return take(r.wrong);
    case Fault::Kind::BadCrc: return take(r.badCrc);
    case Fault::Kind::SwappedCrc: return take(r.swappedCrc);
    case Fault::Kind::Session: return take(r.session);
    case Fault::Kind::Index: return take(r.index);
    case Fault::Kind::Oversize: return take(r.oversize);
    case Fault::Kind::Drop: return take(r.drop);
    case Fault::Kind::Duplicate: return take(r.duplicate);
    case Fault::Kind::Delay:
        // A delayMs of 0 counts as unset, so "delay=0" is spent, and a later delay fault can still
        // apply to the same answer.
        if (r.delayMs > 0)
            return false;
        r.delayMs = f.value;
        return true;
    case Fault::Kind::Result:
        if (r.result)
            return false;
        r.result = static_cast<uint8_t>(f.value);
        return true;
    case Fault::Kind::CloudError:
        if (r.cloudError)
            return false;
        r.cloudError = f.value;
        return true;
    default: return false;
    }
}

} // namespace

ReplyFault FaultSet::takeReplyFaults(const FaultTarget& target)
{
    ReplyFault result;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        // Every fault is walked, so several kinds combine in one answer: "crc:once" and
        // "delay=200" on a JSON answer set both effects, erase the first fault and keep the
        // second.
        if (spoils(it->kind, target.channel) && applies(*it, target) && applyEffect(*it, result))
            it = spend(it);
        else
            ++it;
    }
    return result;
}

std::optional<uint64_t> FaultSet::takeStall(in_addr_t ip)
{
    // Stall faults are matched as a TCP target without a request, so a stall with cmd= or at=
    // never matches.
    FaultTarget target { ip, Channel::Tcp, nullptr };
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind == Fault::Kind::Stall && applies(*it, target)) {
            // The byte count is read before spend may erase the fault.
            uint64_t bytes = static_cast<uint64_t>(it->value);
            spend(it);
            return bytes;
        }
    }
    return std::nullopt;
}

} // namespace gatewaysim
