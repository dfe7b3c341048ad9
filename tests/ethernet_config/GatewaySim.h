#pragma once

#include "child_process.h"

#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lansetuptest {

// The gateway simulator as a child process, with its state queries.
class GatewaySim {
public:
    // Starts `gatewaysim --quiet --first-ip firstIp` plus `extra` and waits until it is ready.
    // Without `quiet` every frame is logged, so a test can wait for one.
    bool start(const std::string& firstIp, const std::vector<std::string>& extra = {}, bool quiet = true);
    // The same inside the network namespace `name`.
    bool startInNamespace(const std::string& name, const std::string& firstIp, const std::vector<std::string>& extra);
    // The device's state (null on failure).
    Json::Value state(const std::string& ip);
    // Page number → bytes, from a state.
    static std::map<int, std::vector<uint8_t>> pages(const Json::Value& state);
    // Waits until the state member `counter` of the device reaches `value`.
    bool waitForCounter(const std::string& ip, const char* counter, int value, int timeoutMs = 2000);
    // The last configuration document a CAN FD gateway received, byte for byte.
    std::string submitted(const std::string& ip);
    // A command answered by one line ("ok"...).
    std::string command(const std::string& line);

    testsupport::ChildProcess& process() { return m_process; }

private:
    bool launch(std::vector<std::string> argv);
    std::string ask(const std::string& line, const std::string& answerPrefix);

    testsupport::ChildProcess m_process;
};

// Dotted address `offset` hosts after `base` (last byte only).
std::string hostAfter(const std::string& base, int offset);

// 64-bit FNV-1a, as the simulator reports uploads.
std::string fnv1a64Hex(const std::vector<uint8_t>& bytes);

} // namespace lansetuptest
