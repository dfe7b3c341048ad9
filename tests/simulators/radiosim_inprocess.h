#pragma once

// A simulated network run in-process: requests go through the frame parser to
// the network's answer, without a link or a clock.
#include "diagnostics.h"
#include "frame_parser.h"
#include "json_object.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace radiosimtest {

class InProcessNetwork {
public:
    explicit InProcessNetwork(const Json::Value& scenario, uint64_t seed = 1)
    {
        radiosim::muteDiagnostics(true);
        radiosim::ScenarioOverrides overrides;
        overrides.seed = seed;
        m_network = radiosim::makeResponder(scenario, overrides);
    }
    explicit InProcessNetwork(const std::string& json, uint64_t seed = 1)
        : InProcessNetwork(radiosim::parseJson(json, "scenario"), seed)
    {
    }
    explicit InProcessNetwork(const char* json, uint64_t seed = 1)
        : InProcessNetwork(std::string(json), seed)
    {
    }

    radiosim::Responder& network() { return *m_network; }

    // A control command of the family ("mesh ...", "radio ...").
    std::string command(const std::string& line)
    {
        size_t space = line.find(' ');
        return m_network->command(line.substr(0, space), line.substr(space + 1)).value_or("(unknown)");
    }

    Json::Value state() const { return m_network->state(); }
    // Every module's state by address.
    std::map<uint16_t, Json::Value> modules() const
    {
        Json::Value s = state();
        std::map<uint16_t, Json::Value> all { { static_cast<uint16_t>(s["local"]["address"].asUInt()), s["local"] } };
        for (const auto& m : s["remotes"])
            all[static_cast<uint16_t>(m["address"].asUInt())] = m;
        return all;
    }

    // The answer to the bytes (one frame, or data that is no frame).
    radiosim::Response answer(const std::string& hexText, uint64_t nowMs = 0)
    {
        radiosim::Bytes bytes;
        EXPECT_TRUE(radiosim::parseHexText(hexText, &bytes)) << hexText;
        radiosim::FrameParser parser(*m_network);
        parser.feed(bytes);
        std::optional<radiosim::Frame> frame = parser.next(true);
        return frame ? m_network->handle(*frame, nowMs) : radiosim::Response::none();
    }

    // The answer's writes joined; each write fits a 1024-byte read.
    radiosim::Bytes request(const std::string& hexText)
    {
        radiosim::Bytes all;
        for (const auto& write : answer(hexText).writes) {
            EXPECT_LE(write.bytes.size(), 1024u) << "one write fits the reader's 1024-byte read";
            all.insert(all.end(), write.bytes.begin(), write.bytes.end());
        }
        return all;
    }

private:
    std::unique_ptr<radiosim::Responder> m_network;
};

} // namespace radiosimtest
