// ZigBee devices against replies a simulator does not send: lists whose counts
// pass the bytes received, failure statuses, missing channel switches and
// empty transfer files. The module is played by the test on a pseudo-terminal.
#include "device/CZigbeeDev.h"

#include "scripted_module.h"

#include <filesystem>

using namespace radiocore;

namespace {

using Bytes = std::vector<uint8_t>;

// Channel the scripted local module is loaded on. Channel switches back to it close each remote
// exchange.
constexpr uint8_t kLocalChannel = 20;
constexpr uint8_t kRemoteChannel = 15;
// Address of the remote the scripted search finds, placed high byte first in its record.
constexpr uint16_t kRemoteAddress = 0x0042;

// A QorMesh configuration reply (77 bytes) for address 0x0000.
Bytes qorMeshConfig(uint8_t channel)
{
    // Every byte not set here stays zero. The channel argument lands at index 37, which is how the
    // loaded module gets kLocalChannel.
    Bytes r(77, 0x00);
    r[0] = 0xAB;
    r[1] = 0xBC;
    r[2] = 0xCD;
    r[3] = 0xD1;
    r[37] = channel;
    r[72] = 0x55; // marker
    r[74] = 0x04; // type code 4
    r[76] = 0x01;
    return r;
}

const Bytes kPasswordOff = { 0xAB, 0xBC, 0xCD, 0xDE, 0x00, 0x00, 0x00, 0x00 };

// The exact request expected on the line, compared with m_requests in the tests.
Bytes channelRequest(uint8_t channel)
{
    return { 0xAB, 0xBC, 0xCD, 0xD2, channel, 0xAA };
}

const Bytes kChannelSet = { 0xAB, 0xBC, 0xCD, 0xD2, 0x00 };

class ZigbeeScripted : public ScriptedModule {
protected:
    void SetUp() override
    {
        ScriptedModule::SetUp();
        // LoadConfig is answered first with the configuration and then with the password reply, in
        // that order.
        ASSERT_EQ(exchange({ qorMeshConfig(kLocalChannel), kPasswordOff }, [&] { return local().LoadConfig(); }), 1);
    }

    // Device 1 is the local module loaded in SetUp.
    CZigbeeDev& local() { return static_cast<CZigbeeDev&>(*m_manager.find(1)); }

    // A QorMesh module on another channel, found by a search.
    CDevice& remoteQorMesh()
    {
        const Bytes record { 0xAB, 0xBC, 0xCD, 0xD4, 0x00, 0x04, kRemoteChannel, 0x00, 0x12, 0x34,
            static_cast<uint8_t>(kRemoteAddress >> 8), static_cast<uint8_t>(kRemoteAddress & 0xFF), 0x00 };
        std::vector<std::unique_ptr<CDevice>> found;
        // A search on the local channel, answered by one scripted record, must yield exactly one
        // remote.
        EXPECT_EQ(exchange({ record }, [&] { return local().SearchRemote(kLocalChannel, 0, found, 300); }), 1);
        EXPECT_EQ(found.size(), 1u);
        // The reference is taken before the unique_ptr moves into the manager. Moving the pointer
        // leaves the device where it is, so the reference stays valid while the manager holds it.
        CDevice& remote = *found.front();
        m_manager.add(std::move(found.front()));
        return remote;
    }
};

TEST_F(ZigbeeScripted, ListRepliesShorterThanTheirCountsAreRefused)
{
    struct Case {
        const char* name;
        Bytes reply;
        int error;
        std::function<int(CDevice&)> operation;
    };
    GroupList groups {};
    BlacklistTable blacklist {};
    WhitelistTable whitelist {};
    SecretKeyParam key {};
    key.keyType = 1;
    const uint8_t entry[8] = {};
    auto keyReply = [](uint8_t type) {
        Bytes r { 0xAB, 0xBC, 0xCD, 0xEF, 0x00, 0x00, type };
        r.resize(r.size() + 16, 0x11);
        return r;
    };
    // Each reply is refused whole: a count larger than the bytes that follow, a failure status, or
    // a key of another type than the one asked for.
    const Case cases[] = {
        { "group count past the reply", { 0xAB, 0xBC, 0xCD, 0xC2, 0x00, 0x00, 0x01, 0x03, 0x00, 0x05, 0x00 },
            QVWL_ERR_COMMUNICATION, [&](CDevice& d) { return d.AlterGroup(1, 5, &groups); } },
        { "group failure status", { 0xAB, 0xBC, 0xCD, 0xC2, 0x00, 0x00, 0x01, 0x01, 0x00, 0x05, 0x01 },
            QVWL_ERR_RESPONSE_FAILED, [&](CDevice& d) { return d.AlterGroup(1, 5, &groups); } },
        { "black list count past the reply",
            { 0xAB, 0xBC, 0xCD, 0xF8, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00 }, QVWL_ERR_COMMUNICATION,
            [&](CDevice& d) { return d.AlterBlacklist(1, 1, 2, &blacklist); } },
        { "white list count past the reply", { 0xAB, 0xBC, 0xCD, 0x23, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 },
            QVWL_ERR_COMMUNICATION, [&](CDevice& d) { return d.AlterWhitelist(1, entry, &whitelist); } },
        { "key of another type", keyReply(0x02), QVWL_ERR_COMMUNICATION,
            [&](CDevice& d) { return d.GetSecretKey(key); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so an error left by an earlier case cannot satisfy the check.
        setLastError(0);
        EXPECT_EQ(exchange({ c.reply }, [&] { return c.operation(local()); }), 0);
        EXPECT_EQ(lastError(), c.error);
    }
    // No refused reply wrote into the caller's tables, so each count stays at its initial 0.
    EXPECT_EQ(groups.count, 0);
    EXPECT_EQ(blacklist.count, 0);
    EXPECT_EQ(whitelist.count, 0);
}

TEST_F(ZigbeeScripted, NearbyNetworkSearchFailsWhenTheChannelCannotBeSwitched)
{
    CDevice& remote = remoteQorMesh();
    const Bytes oneNetwork { 0xDE, 0xDF, 0xEF, 0xDD, 0x00, static_cast<uint8_t>(kRemoteAddress), 0x01, 0x12, 0x34, 0x56,
        0x78, 0x0B, 0xC4, 0x01 };
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
    };
    const Case cases[] = {
        // A refused switch may still have gone through: it is undone too.
        { "switch refused", { {}, {} } },
        { "switch back refused", { kChannelSet, oneNetwork, {} } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLastError(0);
        // Both cases end in -1 with QVWL_ERR_COMMUNICATION. Whichever step fails, the first
        // request switches to the remote's channel and the last switches back to the local one.
        EXPECT_EQ(exchange(c.replies, [&] { return remote.SearchNearNetwork(0x0001, 10); }), -1);
        EXPECT_EQ(lastError(), QVWL_ERR_COMMUNICATION);
        EXPECT_EQ(m_requests.front(), channelRequest(kRemoteChannel));
        EXPECT_EQ(m_requests.back(), channelRequest(kLocalChannel));
    }
}

TEST_F(ZigbeeScripted, EmptyFirmwareOrBackupFileIsRefusedBeforeAnythingIsSent)
{
    // An empty temporary file, removed after both passes.
    std::string path = emptyFile();
    for (bool restore : { false, true }) {
        SCOPED_TRACE(restore ? "restore" : "upgrade");
        setLastError(0);
        int result = restore ? local().Restore(path.c_str(), nullptr) : local().Upgrade(path.c_str(), nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(lastError(), QVWL_ERR_OPEN_FILE);
        // Nothing was queued for the line, so the empty file is refused before any exchange
        // starts.
        EXPECT_TRUE(pending().empty());
    }
    std::filesystem::remove(path);
}

} // namespace
