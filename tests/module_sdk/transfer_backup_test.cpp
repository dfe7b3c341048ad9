// ZigBee backup against a module played by the test: an absurd announced size
// does not make the library reserve it, and only a complete backup replaces the
// file.
#include "api/CDevManager.h"
#include "api/LastError.h"

#include "child_process.h"
#include "pty_pair.h"
#include "xmodem_peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace radiocore;
using namespace xmodemtest;

namespace {

// A QorMesh configuration reply (77 bytes) for address 0x0000 on channel 20.
Bytes qorMeshReply()
{
    Bytes r(77, 0x00);
    r[0] = 0xAB;
    r[1] = 0xBC;
    r[2] = 0xCD;
    r[3] = 0xD1;
    // Bytes left at zero give the 0x0000 address, and byte 37 holds channel 20.
    r[37] = 20;
    r[72] = 0x55; // marker
    r[74] = 0x04; // type code 4
    r[76] = 0x01;
    return r;
}

Bytes backupReply(uint32_t size)
{
    // The size is big-endian in bytes 6 to 9: 300 gives 00 00 01 2C.
    return { 0xAB, 0xBC, 0xCD, 0xFA, 0x00, 0x00, static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
        static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0x00 };
}

class ZigbeeBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.ok());
        ConnectParam p = xmodemtest::serialParams(m_pty.slavePath(), 1000, 2);
        ASSERT_EQ(m_manager.connect(p), 1);
        // The thread plays the module for LoadConfig by answering its two requests in turn.
        // LoadConfig must succeed so that handle 1 is configured before any backup.
        std::thread module([&] {
            FdReader line(m_pty.masterFd());
            line.takeBurst(5000, 20);
            line.write(qorMeshReply());
            line.takeBurst(5000, 20);
            line.write({ 0xAB, 0xBC, 0xCD, 0xDE, 0x00, 0x00, 0x00, 0x00 });
        });
        EXPECT_EQ(m_manager.find(1)->LoadConfig(), 1);
        module.join();
        m_folder = std::filesystem::temp_directory_path() / ("radiocore-backup-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Runs a backup while the module announces `size` and sends `data`.
    int backup(uint32_t size, const Bytes& data, const SenderScript& script, const std::string& path)
    {
        // The lambda captures locals by reference, so the thread is joined before backup returns.
        std::thread module([&] {
            FdReader line(m_pty.masterFd());
            line.takeBurst(5000, 20);
            line.write(backupReply(size));
            SenderLog log;
            runSender(line, script, data, log);
        });
        int result = m_manager.find(1)->Backup(path.c_str(), nullptr);
        module.join();
        return result;
    }

    static Bytes read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testsupport::PtyPair m_pty;
    CDevManager m_manager { testsupport::binDir() };
    std::filesystem::path m_folder;
};

TEST_F(ZigbeeBackup, AnnouncedSizeIsCappedAndTheDataKept)
{
    const Bytes data = pattern(300, 2);
    const std::string path = (m_folder / "huge.bin").string();
    ASSERT_EQ(backup(0xFFFFFFFF, data, {}, path), 1) << lastError();
    // Without a believable size the blocks are kept whole, filler included.
    Bytes kept = read(path);
    // 300 bytes arrive as three 128-byte blocks, 384 bytes in all. Because 0xFFFFFFFF is not
    // believed, the file is not cut to the announced size.
    ASSERT_EQ(kept.size(), 384u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), kept.begin()));
}

TEST_F(ZigbeeBackup, OnlyACompleteBackupReplacesTheFile)
{
    const std::string path = (m_folder / "backup.bin").string();
    std::ofstream(path) << "earlier";
    SenderScript cancelled;
    // The sender script cancels the transfer partway. The backup must then fail, leave "earlier"
    // in the file, and leave no second file in the folder.
    cancelled.cancelAt = 2;
    EXPECT_EQ(backup(300, pattern(300), cancelled, path), 0);
    EXPECT_EQ(lastError(), QVWL_ERR_COMMUNICATION);
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1);

    ASSERT_EQ(backup(300, pattern(300), {}, path), 1) << lastError();
    // With a believable size of 300, the padding of the last block is cut off.
    EXPECT_EQ(read(path), pattern(300));
}

} // namespace
