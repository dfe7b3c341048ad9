#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

class Simulator;
struct DeviceHost;

// What one connection of the simulated cloud agent has done so far.
struct CloudSession {
    bool loggedIn = false;
    std::optional<uint32_t> imageFor; // device id of the firmware being sent
    uint64_t imageSize = 0;
    std::vector<uint8_t> image;
};

// The simulated cloud service: the account, the devices that have a cloud id
// and the commands the cloud agent library passes on for them. One JSON object
// per line each way (README.md lists them); free of sockets.
class CloudService {
public:
    explicit CloudService(Simulator& simulator)
        : m_sim(simulator)
    {
    }

    struct Answer {
        std::string line; // without its newline
        int delayMs = 0;
        bool silent = false; // a silence fault: no answer at all
    };
    Answer handle(const std::string& line, CloudSession& session);

    // Error codes of the cloud service and agent.
    static constexpr int kFailed = 1;
    static constexpr int kLoginRefused = 2;
    static constexpr int kNoDevice = 3;
    static constexpr int kUnreachable = 4;
    static constexpr int kImageRefused = 19;

private:
    Json::Value login(const Json::Value& request, CloudSession& session);
    Answer deviceRequest(const std::string& op, const Json::Value& request, CloudSession& session);
    Json::Value exec(DeviceHost& device, int code, const Json::Value& request);
    Json::Value upgrade(DeviceHost& device, const std::string& op, const Json::Value& request, CloudSession& session);

    Simulator& m_sim;
};

} // namespace gatewaysim
