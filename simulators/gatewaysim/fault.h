#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

struct JsonFrame;

// A misbehaviour to play. Without an address it applies to every device; the
// command and index filters limit it to packages of the JSON protocol; "once"
// ends it after its first effect.
struct Fault {
    enum class Kind {
        Silence, // requests are dropped unanswered
        Wrong, // answers that fail the client's check
        Delay, // answers come `value` ms late
        BadCrc, // JSON answers with a wrong checksum
        SwappedCrc, // JSON answers with the checksum low byte first
        Session, // JSON answers with another session id
        Index, // JSON answers with another package index
        Result, // JSON answers with result byte `value`
        Oversize, // JSON answers with more than 1024 data bytes
        Drop, // the request is carried out, its answer is lost
        Duplicate, // the answer is sent twice
        Stall, // a firmware upload stops being read after `value` bytes
        CloudError, // the cloud service answers a device command with error code `value`
    };
    Kind kind = Kind::Silence;
    int value = 0;
    std::optional<in_addr_t> ip; // network order
    std::optional<uint8_t> command;
    std::optional<uint8_t> sub;
    std::optional<uint16_t> index;
    bool once = false;
};

// KIND[:IP][:cmd=C[.S]][:at=K][:once]
std::optional<Fault> parseFault(const std::string& text, std::string* error);

extern const char* const kFaultGrammar;

// What an answer is: a binary answer on UDP, a JSON frame on UDP (with the
// request it answers, when it answers one), text on TCP, or the cloud service's
// answer to a device command (the request then carries the command code and,
// for firmware, the piece number as its index).
struct FaultTarget {
    enum class Channel { Stream, Json, Tcp, Cloud };
    in_addr_t ip = 0;
    Channel channel = Channel::Stream;
    const JsonFrame* request = nullptr;
};

struct ReplyFault {
    bool wrong = false;
    int delayMs = 0;
    bool badCrc = false;
    bool swappedCrc = false;
    bool session = false;
    bool index = false;
    std::optional<uint8_t> result;
    bool oversize = false;
    bool drop = false;
    bool duplicate = false;
    std::optional<int> cloudError;
};

class FaultSet {
public:
    void add(const Fault& fault) { m_faults.push_back(fault); }
    void clear() { m_faults.clear(); }

    // Called for each request a device takes: true when it must be dropped.
    bool takeSilence(const FaultTarget& target);
    // Called for each answer a device sends.
    ReplyFault takeReplyFaults(const FaultTarget& target);
    // Called for each firmware upload connection: bytes after which it stalls.
    std::optional<uint64_t> takeStall(in_addr_t ip);

private:
    static bool applies(const Fault& f, const FaultTarget& target);
    // Removes a "once" fault after its effect; returns the next position.
    std::vector<Fault>::iterator spend(std::vector<Fault>::iterator it);
    std::vector<Fault> m_faults;
};

} // namespace gatewaysim
