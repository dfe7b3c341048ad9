#pragma once

// A registry connected to a pseudo-terminal whose other side the test plays:
// each request the library writes is answered with the next scripted reply.
#include "api/CDevManager.h"
#include "api/LastError.h"

#include "child_process.h"
#include "pty_pair.h"
#include "xmodem_peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class ScriptedModule : public ::testing::Test {
protected:
    using Bytes = std::vector<uint8_t>;

    void SetUp() override
    {
        ASSERT_TRUE(m_pty.ok());
        ConnectParam p = xmodemtest::serialParams(m_pty.slavePath(), 1000, 2);
        ASSERT_EQ(m_manager.connect(p), 1);
    }

    // Runs `operation` while the module answers each request with the next
    // reply (an empty reply: no answer). Returns the operation's result.
    template <typename F> int exchange(const std::vector<Bytes>& replies, F operation)
    {
        m_requests.clear();
        std::thread module([&] {
            xmodemtest::FdReader line(m_pty.masterFd());
            for (const Bytes& reply : replies) {
                m_requests.push_back(line.takeBurst(5000, 20));
                if (!reply.empty())
                    line.write(reply);
            }
        });
        int result = operation();
        module.join();
        return result;
    }

    // What reached the module within `ms` (nothing sent: empty).
    Bytes pending(int ms = 200) { return xmodemtest::FdReader(m_pty.masterFd()).takeBurst(ms, 20); }

    // An empty file in the temporary folder (removed by the caller).
    static std::string emptyFile()
    {
        auto path = std::filesystem::temp_directory_path() / ("radiocore-empty-" + std::to_string(getpid()));
        std::ofstream(path, std::ios::binary | std::ios::trunc);
        return path.string();
    }

    std::string value(int handle, int id)
    {
        const PropertyItem* item = m_manager.find(handle)->PropertyById(id);
        return item ? item->value : "<missing>";
    }

    testsupport::PtyPair m_pty;
    radiocore::CDevManager m_manager { testsupport::binDir() };
    std::vector<Bytes> m_requests;
};
