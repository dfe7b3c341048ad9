/*
 * Runs a radiosim child process and connects the library's exported API to the port the child
 * announces in its "radiosim ready <port>" line. Tests then drive the QVWL_ exports and inspect
 * the simulator through text requests: state() parses a JSON snapshot, fault() arms a fault, and
 * mark() with received() collect the request frames logged as "rx " lines after a point. Scenario
 * files are written to the temporary folder and deleted in TearDown. TearDown also disconnects,
 * clears remote devices and stops the child, so tests that start several simulators call it
 * between runs.
 */
#pragma once

// A radiosim child process serving a pseudo-terminal, and RadioCore connected to
// it through the exports.
#include "RadioCore.h"
#include "child_process.h"
#include "serial_params.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class RadioSimTest : public ::testing::Test {
protected:
    // Starts radiosim with these arguments and connects to it.
    void startSimulator(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), "radiosim");
        ASSERT_TRUE(m_sim.start(args));
        std::string line;
        ASSERT_TRUE(m_sim.waitForLine("radiosim ready ", 10000, &line)) << "radiosim did not start";
        // The port is the text after "ready ": "radiosim ready /dev/pts/5" gives "/dev/pts/5".
        m_port = line.substr(line.find("ready ") + 6);
        ConnectParam p = testsupport::serialConnectParam(m_port, 1000, 5);
        ASSERT_EQ(QVWL_ConnectDev(&p), 1);
        // This drops any remote device records left from an earlier run in the same test process.
        QVWL_DeleteAllRemoteDev();
    }

    // Starts radiosim with a scenario written from JSON text.
    void startWithScenario(const std::string& json, std::vector<std::string> more = {})
    {
        // The pid and the per-fixture counter keep scenario files from parallel test processes,
        // and from several scenarios in one test, apart.
        std::string path = (std::filesystem::temp_directory_path()
            / ("radiosim-scenario-" + std::to_string(getpid()) + "-" + std::to_string(m_files++) + ".json"))
                               .string();
        std::ofstream(path) << json;
        m_scenarios.push_back(path);
        more.insert(more.begin(), { "--scenario", path });
        startSimulator(more);
    }

    void TearDown() override
    {
        QVWL_DisConnectDev();
        QVWL_DeleteAllRemoteDev();
        m_sim.stop();
        for (const auto& f : m_scenarios)
            std::filesystem::remove(f);
    }

    Json::Value state()
    {
        std::string line = m_sim.ask("state", "state ");
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        // The reply is "state " followed by JSON, so the first 6 characters are skipped. A reply
        // too short to hold any JSON parses as "{}", an empty object. A parse error is a non-fatal
        // failure.
        std::istringstream in(line.size() > 6 ? line.substr(6) : "{}");
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
        return root;
    }

    void fault(const std::string& what) { ASSERT_EQ(m_sim.ask("fault " + what, "ok"), "ok"); }

    // Request frames radiosim received from this point on (hex texts).
    size_t mark() const { return m_sim.lineCount(); }
    std::vector<std::string> received(size_t from) const
    {
        std::vector<std::string> frames;
        auto lines = m_sim.lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind("rx ", 0) == 0)
                frames.push_back(lines[i].substr(3));
        return frames;
    }

    static std::string value(int handle, int id)
    {
        PropertyItem item;
        if (!QVWL_GetPropertyById(handle, id, &item))
            return "<missing>";
        return item.value;
    }

    static int setValue(int handle, int id, const std::string& text)
    {
        PropertyItem item;
        // The record is fetched first, so every field except the value goes back to
        // QVWL_SetProperty unchanged.
        if (!QVWL_GetPropertyById(handle, id, &item))
            return 0;
        std::snprintf(item.value, sizeof(item.value), "%s", text.c_str());
        return QVWL_SetProperty(handle, &item);
    }

    testsupport::ChildProcess m_sim;
    std::string m_port;
    std::vector<std::string> m_scenarios;
    int m_files = 0;
};
