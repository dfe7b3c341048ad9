/*
 * Checks the logger's file output and the masking of secrets in logged bytes and AT commands. A
 * fixture moves each test into a fresh temporary folder, points the logger at a relative file name
 * there, and reads the file back. Teardown points the logger elsewhere before it deletes the file
 * and the folder.
 */
#include "api/Logger.h"
#include "stream/AtSession.h"
#include "transport/HexText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace lansetup;

namespace {

// Runs the test in a scratch folder, where the log file is written.
class LogFolder : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lansetup-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // getcwd with a null buffer allocates the path, hence the free in TearDown.
        m_previous = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        Logger::instance().setFileName("unit.log");
    }
    void TearDown() override
    {
        // Switching the logger to another name first keeps it from writing to the file being
        // removed.
        Logger::instance().setFileName("other.log");
        unlink((m_folder + "/unit.log").c_str());
        (void)!chdir(m_previous);
        free(m_previous);
        rmdir(m_folder.c_str());
    }
    std::string contents() const
    {
        std::ifstream file(m_folder + "/unit.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string m_folder;
    char* m_previous = nullptr;
};

// The first message writes a banner line. Each line gets a millisecond time stamp, errors get an
// [ERR] tag, and a message that already ends in a newline gets no second one.
TEST_F(LogFolder, LinesCarryTimeStampLevelAndNewline)
{
    Logger::info("Load info for page %d ...", 2);
    Logger::error("Unknown property: %s \n", "C1_DB_IP");
    std::string text = contents();
    std::regex expected(
        "================= Logging =================\n"
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] Load info for page 2 \\.\\.\\.\n"
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[ERR\\] Unknown property: C1_DB_IP \n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogFolder, LongMessagesAreCutWithEllipsis)
{
    std::string huge(30000, 'x');
    Logger::info("%s", huge.c_str());
    std::string text = contents();
    size_t start = text.find("] x");
    ASSERT_NE(start, std::string::npos);
    // Skips the "] " between the time stamp and the message.
    std::string message = text.substr(start + 2);
    // Messages are cut to kMessageCapacity - 1 characters, whose last three become "...", and then
    // the newline is added.
    ASSERT_EQ(message.size(), Logger::kMessageCapacity - 1 + 1) << "20,479 characters and the newline";
    EXPECT_EQ(message.substr(message.size() - 4), "...\n");
}

TEST_F(LogFolder, OversizedFileIsEmptiedBeforeTheNextMessage)
{
    Logger::info("first");
    // truncate grows the file past kSizeLimit, so the next message must empty the file before
    // writing, and "first" is gone.
    ASSERT_EQ(truncate((m_folder + "/unit.log").c_str(), Logger::kSizeLimit + 1), 0);
    Logger::info("after the limit");
    std::string text = contents();
    EXPECT_LT(text.size(), 100u);
    EXPECT_NE(text.find("after the limit"), std::string::npos);
}

TEST(LogMasking, SecretsShowAsAsterisks)
{
    const uint8_t bytes[] = { 0x41, 0x42, 0x43, 0x44 };
    std::vector<bool> secret = { false, true, true, false };
    // Flagged bytes print as "**" in the space-separated hex. maskedCommand hides the value after
    // '=' of AT+LOGIN and AT+BOOTLOADER with one asterisk per character, and leaves other commands
    // and the line endings unchanged.
    EXPECT_EQ(hexText(bytes, 4, &secret), "41 ** ** 44");
    EXPECT_EQ(AtSession::maskedCommand("AT+MODE=0\r\nAT+ECHO=0\r\nAT+LOGIN=abc\r\n"),
        "AT+MODE=0\r\nAT+ECHO=0\r\nAT+LOGIN=***\r\n");
    EXPECT_EQ(AtSession::maskedCommand("AT+BOOTLOADER=zigbee\r\n"), "AT+BOOTLOADER=******\r\n");
    EXPECT_EQ(AtSession::maskedCommand("AT\r\n"), "AT\r\n");
}

} // namespace
