// Firmware upgrade, backup and restore of every family through the exports,
// against radiosim on a pseudo-terminal, with the transfer faults.
#include "transfer_fixture.h"

using namespace e2e;

namespace {

struct Family {
    const char* name;
    int handle;
    // Arguments that pick radiosim's family. The handle is the one the test uses for that family's
    // local module.
    std::vector<std::string> args;
};

const Family kFamilies[] = {
    { "zigbee", 1, { "--family", "zigbee" } },
    { "lora", 2, { "--family", "lora" } },
    { "trm57x", 3, { "--family", "trm57x" } },
};

class Transfer : public RadioSimTest {
protected:
    // The image radiosim kept from the last transfer.
    Bytes lastImage()
    {
        std::string path = m_files.file("dumped.bin");
        // radiosim writes the image it kept from the last transfer to this path.
        EXPECT_EQ(m_sim.ask("dump-image " + path, "ok"), "ok");
        return TempFolder::read(path);
    }

    TempFolder m_files;
};

bool endsComplete(const std::vector<float>& progress)
{
    // An empty progress list counts as not complete.
    return !progress.empty() && progress.back() >= 1.0f;
}

} // namespace

TEST_F(Transfer, UpgradeEachFamilyWithTransferFaults)
{
    struct Fault {
        const char* what; // empty: none
        int error; // 0: the upgrade succeeds
    };
    // Each fault is armed with ":once" so it affects one transfer, and fault("none") clears it
    // after every case. The NAK and drop faults are recovered from, but the cancel makes the
    // upgrade fail.
    const Fault faults[] = {
        { "", 0 },
        { "xnakstart", 0 },
        { "xnak=2", 0 },
        { "xdrop=2", 0 },
        { "xcancel=2", QVWL_ERR_COMMUNICATION },
    };
    const Bytes firmware = pattern(1000);
    const std::string path = m_files.write("firmware.bin", firmware);
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        startSimulator(family.args);
        ASSERT_EQ(QVWL_LoadInfo(family.handle), 1) << QVWL_GetLastError();
        for (const Fault& f : faults) {
            SCOPED_TRACE(f.what);
            if (*f.what)
                fault(std::string(f.what) + ":once");
            // Draining progress values left over makes the later take() hold only this upgrade's
            // reports.
            Progress::take();
            int result = QVWL_UpgradeDev(family.handle, path.c_str(), &Progress::record);
            if (f.error == 0) {
                ASSERT_EQ(result, 1) << QVWL_GetLastError();
                EXPECT_TRUE(endsComplete(Progress::take()));
                EXPECT_EQ(state()["local"]["firmwareImageBytes"].asUInt(), firmware.size());
                EXPECT_EQ(lastImage(), firmware);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(QVWL_GetLastError(), f.error);
            }
            fault("none");
        }
        // A missing file fails before anything is sent.
        size_t from = mark();
        EXPECT_EQ(QVWL_UpgradeDev(family.handle, m_files.file("missing.bin").c_str(), nullptr), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_OPEN_FILE);
        // No frame is logged after mark(), so the missing file is refused before anything is sent.
        EXPECT_TRUE(received(from).empty());
        TearDown();
    }
}

TEST_F(Transfer, SwiftBeeUpgradeSkipsTheFileHeaderAndRefusesTinyFiles)
{
    startWithScenario(R"({"family":"zigbee","local":{"workType":"SwiftBee","address":"0x0005","channel":12},
        "remotes":[]})");
    ASSERT_EQ(QVWL_LoadInfo(1), 1) << QVWL_GetLastError();
    const Bytes firmware = pattern(1028);
    ASSERT_EQ(QVWL_UpgradeDev(1, m_files.write("swift.bin", firmware).c_str(), nullptr), 1) << QVWL_GetLastError();
    // The stored image is the file without its first 4 bytes: 1028 bytes give 1024.
    EXPECT_EQ(lastImage(), Bytes(firmware.begin() + 4, firmware.end()));

    // A 4-byte file would be all header, so it is refused like the empty one, before any frame is
    // sent.
    for (size_t size : { 0, 4 }) {
        size_t from = mark();
        EXPECT_EQ(QVWL_UpgradeDev(1, m_files.write("tiny.bin", pattern(size)).c_str(), nullptr), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_OPEN_FILE);
        EXPECT_TRUE(received(from).empty());
    }
}

TEST_F(Transfer, RemoteZigbeeUpgradeUndoesTheLocalChangesInReverse)
{
    startSimulator();
    ASSERT_EQ(QVWL_LoadInfo(1), 1) << QVWL_GetLastError();
    int remote = QVWL_ManualAddRemoteDev(1, 0x0010, 15, 0);
    ASSERT_EQ(QVWL_LoadInfo(remote), 1) << QVWL_GetLastError();
    const Bytes firmware = pattern(700);
    size_t from = mark();
    ASSERT_EQ(QVWL_UpgradeDev(remote, m_files.write("fw.bin", firmware).c_str(), nullptr), 1) << QVWL_GetLastError();
    // Only frames with these prefixes are kept. The channel switches to 0x0F (15, the remote's
    // channel) before the transfer and back to 0x14 (20) after it, with the address frames
    // mirrored in reverse order.
    auto frames = only(received(from), { "AB BC CD D2", "DE DF EF D2", "AB BC CD F1", "AB BC CD F2" });
    const std::vector<std::string> expected { "AB BC CD D2 0F AA", "DE DF EF D2 00 10", "AB BC CD F1 00 10",
        "AB BC CD F2 00 10", "DE DF EF D2", "AB BC CD D2 14 AA" };
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].substr(0, expected[i].size()), expected[i]) << i;
    EXPECT_EQ(state()["remotes"][4]["firmwareImageBytes"].asUInt(), firmware.size());
    EXPECT_EQ(state()["currentChannel"].asInt(), 20);
}

TEST_F(Transfer, RemoteLoRaUpgradeUndoesTheLocalChangesInReverse)
{
    startWithScenario(R"({"family":"lora","local":{"address":"0x0001","destAddr":"0x0002","channel":23,"airRate":2,
        "sendMode":1},"remotes":[{"address":"0x0004","channel":30,"airRate":5}]})");
    ASSERT_EQ(QVWL_LoadInfo(2), 1) << QVWL_GetLastError();
    int remote = QVWL_ManualAddRemoteDev(2, 0x0004, 30, 5);
    ASSERT_EQ(QVWL_LoadInfo(remote), 1) << QVWL_GetLastError();
    const Bytes firmware = pattern(900);
    size_t from = mark();
    ASSERT_EQ(QVWL_UpgradeDev(remote, m_files.write("fw.bin", firmware).c_str(), nullptr), 1) << QVWL_GetLastError();
    // The frames set channel 0x1E (30) with air rate 5 and destination 0x0004 before the transfer.
    // After it they restore destination 0x0002, then channel 0x17 (23) with air rate 2, in reverse
    // order.
    EXPECT_EQ(only(received(from), { "DE DF EF", "AB BC CD DA", "AB BC CD DB" }),
        (std::vector<std::string> { "DE DF EF D1 1E 05", "DE DF EF D3 00 04", "DE DF EF DB 00",
            "AB BC CD DA 00 04 01 00 AA", "AB BC CD DB 00 04 01 00 AA", "DE DF EF DB 01", "DE DF EF D3 00 02",
            "DE DF EF D1 17 02" }));
    EXPECT_EQ(state()["remotes"][0]["firmwareImageBytes"].asUInt(), firmware.size());
}

TEST_F(Transfer, RemoteTrmUpgradeUndoesTheLocalChangesInReverse)
{
    startSimulator({ "--family", "trm57x" });
    ASSERT_EQ(QVWL_LoadInfo(3), 1) << QVWL_GetLastError();
    int remote = QVWL_ManualAddRemoteDev(3, 0x0004, 20, 3);
    ASSERT_EQ(QVWL_LoadInfo(remote), 1) << QVWL_GetLastError();
    const Bytes firmware = pattern(600);
    size_t from = mark();
    ASSERT_EQ(QVWL_UpgradeDev(remote, m_files.write("fw.bin", firmware).c_str(), nullptr), 1) << QVWL_GetLastError();
    // Flags and code of every request (radiosim logs hex; the address part is
    // 22 and two bytes for the remote module, empty for the local one).
    std::vector<std::string> requests;
    for (const std::string& f : received(from)) {
        if (f.rfind("7E", 0) != 0)
            continue;
        // radiosim logs each byte as two hex digits and a space, so byte k starts at character 3k.
        // Byte 3 is the address part: "22" puts the next two bytes at byte 6 (character 18), and
        // otherwise they are at byte 4 (character 12).
        size_t at = f.substr(9, 2) == "22" ? 18 : 12;
        requests.push_back(f.substr(9, 2) + ":" + f.substr(at, 5));
    }
    EXPECT_EQ(requests,
        (std::vector<std::string> { "00:01 07", "00:01 40", "00:01 42", "22:01 CE", "22:01 CF", "00:01 09", "00:01 09",
            "00:01 42", "00:01 07", "00:01 40" }));
    Json::Value s = state();
    EXPECT_EQ(s["remotes"][2]["firmwareImageBytes"].asUInt(), firmware.size());
    // The final state checks that the local module's temporary changes were undone.
    EXPECT_EQ(s["currentChannel"].asInt(), 16);
    EXPECT_EQ(s["tempDestination"].asInt(), 0xFFFF);
}

TEST_F(Transfer, BackupAndRestoreRoundTrip)
{
    for (const char* block : { "128", "1024" }) {
        SCOPED_TRACE(block);
        // Both block sizes must give a backup exactly backupImageBytes long, so the padding is cut
        // off either way.
        startSimulator({ "--backup-block", block });
        ASSERT_EQ(QVWL_LoadInfo(1), 1) << QVWL_GetLastError();
        const std::string backup = m_files.file("backup.bin");
        Progress::take();
        ASSERT_EQ(QVWL_BackupDev(1, backup.c_str(), &Progress::record), 1) << QVWL_GetLastError();
        EXPECT_FLOAT_EQ(Progress::take().back(), 1.0f);
        EXPECT_EQ(TempFolder::read(backup).size(), state()["local"]["backupImageBytes"].asUInt());

        const Bytes image = pattern(500, 9);
        // Restoring and then backing up again must give back exactly the restored bytes.
        ASSERT_EQ(QVWL_RestoreDev(1, m_files.write("restore.bin", image).c_str(), nullptr), 1) << QVWL_GetLastError();
        EXPECT_EQ(state()["local"]["backupImageBytes"].asUInt(), image.size());
        ASSERT_EQ(QVWL_BackupDev(1, backup.c_str(), nullptr), 1) << QVWL_GetLastError();
        EXPECT_EQ(TempFolder::read(backup), image);
        TearDown();
    }
}

TEST_F(Transfer, FailedBackupKeepsTheEarlierFile)
{
    startSimulator();
    ASSERT_EQ(QVWL_LoadInfo(1), 1) << QVWL_GetLastError();
    const Bytes earlier { 'e', 'a', 'r', 'l', 'i', 'e', 'r' };
    const std::string path = m_files.write("backup.bin", earlier);
    // The faults are no answer to FA, a failure answer to FA, and a cancel partway through the
    // transfer. Each must fail with a communication error and keep the earlier content.
    for (const char* what : { "silence:FA", "fail:FA", "xcancel=2" }) {
        SCOPED_TRACE(what);
        fault(std::string(what) + ":once");
        EXPECT_EQ(QVWL_BackupDev(1, path.c_str(), nullptr), 0);
        EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_COMMUNICATION);
        EXPECT_EQ(TempFolder::read(path), earlier);
        fault("none");
    }
    // Nothing is left beside the file.
    size_t files = 0;
    // Counting regular files in the folder shows that a failed backup leaves no temporary file
    // beside the target.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(Transfer, BackupAndRestoreRefusals)
{
    startSimulator();
    ASSERT_EQ(QVWL_LoadInfo(1), 1) << QVWL_GetLastError();
    size_t from = mark();
    EXPECT_EQ(QVWL_BackupDev(1, m_files.file("no/such/folder/backup.bin").c_str(), nullptr), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_OPEN_FILE);
    EXPECT_EQ(QVWL_RestoreDev(1, m_files.file("missing.bin").c_str(), nullptr), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_OPEN_FILE);
    // Neither file error causes any frame to be sent.
    EXPECT_TRUE(received(from).empty());

    int remote = QVWL_ManualAddRemoteDev(1, 0x0001, 20, 0);
    ASSERT_EQ(QVWL_LoadInfo(remote), 1);
    // Restoring a remote module is refused as not supported.
    EXPECT_EQ(QVWL_RestoreDev(remote, m_files.write("r.bin", pattern(10)).c_str(), nullptr), 0);
    EXPECT_EQ(QVWL_GetLastError(), QVWL_ERR_NOT_SUPPORTED);
}
