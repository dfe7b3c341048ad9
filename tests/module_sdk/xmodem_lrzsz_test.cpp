// XMODEM against an independent peer: the lrzsz programs rx and sx, each behind
// socat on a pseudo-terminal that socat creates and opens to the program only
// once the library's link has opened it.
#include "protocol/Xmodem.h"

#include "child_process.h"
#include "xmodem_peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unistd.h>

using namespace radiocore;
using namespace xmodemtest;

namespace {

bool haveTools()
{
    for (const char* tool : { "/usr/bin/rx", "/usr/bin/sx", "/usr/bin/socat" })
        if (access(tool, X_OK) != 0)
            return false;
    return true;
}

// Sizes of the writes the link reported (the callback is a plain function).
struct Writes {
    static void record(const uint8_t*, uint32_t length, uint32_t direction)
    {
        if (direction != 1)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        sizes.push_back(length);
    }
    static inline std::mutex mutex;
    static inline std::vector<uint32_t> sizes;
};

// A pseudo-terminal pair joined by socat: the library's link opens one end,
// the lrzsz program runs behind a second socat on the other, started only once
// the link is open so that no start byte is lost.
class Lrzsz : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "lrzsz or socat missing";
        m_folder = std::filesystem::temp_directory_path() / ("radiocore-lrzsz-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        std::lock_guard<std::mutex> lock(Writes::mutex);
        Writes::sizes.clear();
    }
    void TearDown() override
    {
        stop();
        std::filesystem::remove_all(m_folder);
    }

    // A new pair with the library's link on one end and `command` (run in the
    // test's folder: rx takes no paths) on the other.
    std::unique_ptr<CConnectCom> startPeer(const std::string& command, const char* readyLine = nullptr)
    {
        stop();
        if (!m_relay.start({ "socat", "-d", "-d", "PTY,raw,echo=0", "PTY,raw,echo=0" })
            || !m_relay.waitForLine("starting data transfer loop", 5000)) {
            ADD_FAILURE() << "socat did not start";
            return nullptr;
        }
        std::vector<std::string> ends;
        for (const std::string& line : m_relay.lines())
            if (line.find("PTY is ") != std::string::npos)
                ends.push_back(line.substr(line.find("PTY is ") + 7));
        if (ends.size() != 2) {
            ADD_FAILURE() << "socat made no pair";
            return nullptr;
        }
        auto link = openLink(ends[0]);
        if (!link)
            return nullptr;
        link->SetCallback(&Writes::record);
        // -t: socat ends soon after the program.
        if (!m_peer.start({ "socat", "-t", "0.05", ends[1] + ",raw,echo=0",
                "SYSTEM:cd " + m_folder.string() + " && exec " + command })
            || (readyLine && !m_peer.waitForLine(readyLine, 5000))) {
            ADD_FAILURE() << command << " did not start";
            return nullptr;
        }
        return link;
    }

    void stop()
    {
        m_peer.stop();
        m_relay.stop();
    }

    std::string file(const char* name) const { return (m_folder / name).string(); }

    testsupport::ChildProcess m_relay;
    testsupport::ChildProcess m_peer;
    std::filesystem::path m_folder;
};

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Lrzsz, OurSenderIntoRx)
{
    struct Case {
        const char* name;
        const char* options;
        uint32_t packetSize;
    };
    const Case cases[] = { { "crc", "-X -c -q", 133 }, { "checksum", "-X -q", 132 } };
    const Bytes data = pattern(5000, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = file(c.name);
        auto link = startPeer(std::string("rx ") + c.options + " " + c.name);
        ASSERT_TRUE(link);
        EXPECT_EQ(Xmodem(link.get()).send(data, nullptr), static_cast<int>(data.size()));
        EXPECT_EQ(m_peer.wait(15000), 0);
        {
            std::lock_guard<std::mutex> lock(Writes::mutex);
            ASSERT_FALSE(Writes::sizes.empty());
            EXPECT_EQ(Writes::sizes.front(), c.packetSize);
            Writes::sizes.clear();
        }
        // rx keeps the padding of the last block.
        Bytes got = readFile(out);
        ASSERT_EQ(got.size(), (data.size() + 127) / 128 * 128);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
        EXPECT_EQ(got[data.size()], 0x1A);
    }
}

TEST_F(Lrzsz, OurReceiverFromSx)
{
    struct Case {
        const char* name;
        const char* options;
    };
    const Case cases[] = { { "128-byte blocks", "-X -q" }, { "1024-byte blocks", "-X -k -q" } };
    const Bytes data = pattern(5000, 5);
    const std::string in = file("image.bin");
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = startPeer(std::string("sx ") + c.options + " image.bin", "receive command now");
        ASSERT_TRUE(link);
        Bytes buffer(data.size());
        EXPECT_EQ(Xmodem(link.get()).receive(buffer, nullptr), static_cast<int>(data.size()));
        EXPECT_EQ(buffer, data);
        EXPECT_EQ(m_peer.wait(15000), 0);
    }
}

} // namespace
