/*
 * Tests how the network list files are read and written. ParseMac and MacText convert between text
 * and an eight-byte NodeMac. ParseBlacklistFile and ParseWhitelistFile turn file bytes into a
 * ListImport of entries plus the numbers of the bad lines. The export functions write numbered
 * CRLF lines that parse back to the same entries. WriteListFile and ReadListFile are checked
 * against a temporary directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "models/network/list_files.h"

namespace {

// Eight distinct bytes, so a misplaced or dropped piece shows up as a mismatch.
const NodeMac kMac { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77 };

TEST(ListFiles, MacTextsNeedEightPieces)
{
    // The pieces are read as hex, so in "100" only the low byte counts: 0x100 becomes 0x00, as in
    // kMac. Fewer than eight non-empty pieces give nullopt.
    const struct {
        const char* text;
        std::optional<NodeMac> mac;
    } cases[] = {
        { "00:11:22:33:44:55:66:77", kMac },
        { "00:11:22:33:44:55:66:77:88", kMac }, // further pieces ignored
        { "0:11::22:33:44:55:66:77", kMac }, // empty pieces skipped
        { "100:11:22:33:44:55:66:77", kMac }, // low byte of each piece
        { "00:11:22", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMac(QString::fromLatin1(c.text)), c.mac) << c.text;
    EXPECT_EQ(MacText(kMac), QStringLiteral("00:11:22:33:44:55:66:77"));
}

TEST(ListFiles, BlacklistLinesAreCheckedAsAWholeWithTheirNumbers)
{
    const struct {
        const char* content;
        std::vector<BlockedNetwork> entries;
        std::vector<int> badLines;
    } cases[] = {
        { "3,0x1A2B,0x0001\r\n", { { 0x1A2B, 0x0001 } }, {} },
        { "1,1a2b,3\n2, 0x0002 , 0X00FF\r\n", { { 0x1A2B, 0x0003 }, { 0x0002, 0x00FF } }, {} },
        // Blank lines between entries are skipped, not an end.
        { "1,0x1,0x2\r\n   \r\n\r\n2,0x3,0x4\r\n", { { 1, 2 }, { 3, 4 } }, {} },
        // Letters, a short line and a number beyond 16 bits: nothing is taken.
        { "1,0x1,0x2\r\nabc\r\n1,2\r\n4,0x11A2B,0x1\r\n", {}, { 2, 3, 4 } },
        { "1,0x1,0x2 trailing\n", {}, { 1 } },
        { "", {}, {} },
    };
    for (const auto& c : cases) {
        const ListImport<BlockedNetwork> parsed = ParseBlacklistFile(QByteArray(c.content));
        EXPECT_EQ(parsed.entries, c.entries) << c.content;
        EXPECT_EQ(parsed.badLines, c.badLines) << c.content;
    }
    // Up to the first zero byte.
    const QByteArray withZero("1,0x1,0x2\r\n\0garbage\r\n", 22);
    EXPECT_EQ(ParseBlacklistFile(withZero).entries, (std::vector<BlockedNetwork> { { 1, 2 } }));
}

TEST(ListFiles, WhitelistLinesCarryOneMac)
{
    const ListImport<NodeMac> good
        = ParseWhitelistFile("5,00:11:22:33:44:55:66:77:88\r\n6,00:11:22:33:44:55:66:78\r\n");
    EXPECT_TRUE(good.badLines.empty());
    ASSERT_EQ(good.entries.size(), 2u);
    EXPECT_EQ(good.entries[0], kMac);
    EXPECT_EQ(good.entries[1][7], 0x78);
    const ListImport<NodeMac> bad = ParseWhitelistFile("5,00:11:22\r\n6,00:11:22:33:44:55:66:77\r\nx,1\r\n");
    EXPECT_TRUE(bad.entries.empty());
    EXPECT_EQ(bad.badLines, (std::vector<int> { 1, 3 }));
}

TEST(ListFiles, ExportedFilesImportToTheSameEntries)
{
    // Lines are numbered from 1, the values are written as 0x plus four upper-case hex digits, and
    // each line ends in CRLF.
    const std::vector<BlockedNetwork> black { { 0x1A2B, 0x0001 }, { 0xFFFF, 0x8000 } };
    const QByteArray blackText = BlacklistFileText(black);
    EXPECT_EQ(blackText, QByteArray("1,0x1A2B,0x0001\r\n2,0xFFFF,0x8000\r\n"));
    EXPECT_EQ(ParseBlacklistFile(blackText).entries, black);
    const std::vector<NodeMac> white { kMac, NodeMac { 0xFF, 0, 0, 0, 0, 0, 0, 0x01 } };
    const QByteArray whiteText = WhitelistFileText(white);
    // Only the first 26 bytes are compared: the line number, then the MAC as colon-separated
    // two-digit hex.
    EXPECT_EQ(whiteText.left(26), QByteArray("1,00:11:22:33:44:55:66:77\r\n").left(26));
    EXPECT_EQ(ParseWhitelistFile(whiteText).entries, white);
    EXPECT_TRUE(BlacklistFileText({}).isEmpty());
}

TEST(ListFiles, WritesReplaceTheFileWholeAndReportFailures)
{
    // The second, shorter write must leave none of the longer first content behind. A write into a
    // directory that does not exist fails and fills error. A missing file reads as nullopt rather
    // than as empty bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blacklist.txt"));
    QString error;
    ASSERT_TRUE(WriteListFile(path, "old content that is longer\r\n", &error));
    ASSERT_TRUE(WriteListFile(path, "1,0x1,0x2\r\n", &error));
    EXPECT_EQ(ReadListFile(path), QByteArray("1,0x1,0x2\r\n"));
    EXPECT_FALSE(WriteListFile(dir.filePath(QStringLiteral("missing/x.txt")), "1", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadListFile(dir.filePath(QStringLiteral("none.txt"))).has_value());
}

} // namespace
