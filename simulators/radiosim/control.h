#pragma once

#include "bytes.h"
#include "fault_plan.h"
#include "responder.h"

#include <string>

namespace radiosim {

// What a control command may ask of the running simulator beyond the network.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual void quit() = 0;
    // Writes the file safely; false when it cannot.
    virtual bool saveFile(const std::string& path, const Bytes& bytes) = 0;
    // The link goes away for `downMs` (after the answer line).
    virtual void hangup(uint32_t downMs) = 0;
    // `count` random bytes on the line (after the answer line).
    virtual void noise(size_t count) = 0;
    // Bytes a module sends the host unasked (after the answer line).
    virtual void emit(Bytes bytes) = 0;
};

// The commands on standard input: one line in, one answer line out. A bad
// line gets "error <why>" and changes nothing; nothing it is given makes it throw.
class ControlCommands {
public:
    ControlCommands(Responder& responder, FaultPlan& faults, ControlHost& host)
        : m_responder(responder)
        , m_faults(faults)
        , m_host(host)
    {
    }

    // The answer line; empty for an empty line.
    std::string run(const std::string& line);

private:
    std::string dispatch(const std::string& word, const std::string& argument);
    std::string state(const std::string& address) const;
    std::string dumpImage(const std::string& path);
    std::string linkCommand(const std::string& word, const std::string& argument);
    std::string emit(const std::string& argument);
    // The module's state, or null when no module has the address.
    Json::Value moduleState(long long address) const;

    Responder& m_responder;
    FaultPlan& m_faults;
    ControlHost& m_host;
};

} // namespace radiosim
