#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

// A misbehaviour to play: silence (requests are dropped unanswered), wrong (an
// answer that fails the client's check), delay (answers come late). Without an
// address it applies to every device; "once" ends it after its first effect.
struct Fault {
    enum class Kind { Silence, Wrong, Delay };
    Kind kind = Kind::Silence;
    int delayMs = 0;
    std::optional<in_addr_t> ip; // network order
    bool once = false;
};

// silence[:IP][:once] | wrong[:IP][:once] | delay=MS[:IP][:once]
std::optional<Fault> parseFault(const std::string& text, std::string* error);

extern const char* const kFaultGrammar;

struct ReplyFault {
    bool wrong = false;
    int delayMs = 0;
};

class FaultSet {
public:
    void add(const Fault& fault) { m_faults.push_back(fault); }
    void clear() { m_faults.clear(); }

    // Called for each request a device takes: true when it must be dropped.
    bool takeSilence(in_addr_t ip);
    // Called for each answer a device sends.
    ReplyFault takeReplyFaults(in_addr_t ip);

private:
    bool applies(const Fault& f, in_addr_t ip) const { return !f.ip || *f.ip == ip; }
    std::vector<Fault> m_faults;
};

} // namespace gatewaysim
