/*
 * A RangeRun is saved as CSV and read back here. saveRangeRun writes a header and one row per
 * packet, leaving missing values empty. loadRangeRun reads a path and readRangeRunCsv reads any
 * QIODevice. On failure they return nullopt with a message naming the line and field. A saved run
 * must reopen equal, a later save replaces the earlier file, and malformed input loads nothing.
 */
#include "models/rangetest/range_run_file.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

RangeRun sampleRun()
{
    // The rows cover an answer, a loss, an unwritten test, a loopback without strengths and a
    // sequence past 32 bits, so each empty-field and wide-number path is saved and read.
    RangeRun run;
    // The start keeps a 123 ms part, so the saved time must keep milliseconds for the run to
    // reopen equal.
    const int64_t start = 1'717'000'000'123;
    run.push_back({ start, 1, true, true, -48, -77, 35 });
    run.push_back({ start + 1001, 2, true, false, kNoRssi, kNoRssi, kNoRoundTrip }); // lost
    run.push_back({ start + 2002, 3, false, false, kNoRssi, kNoRssi, kNoRoundTrip }); // could not be written
    run.push_back({ start + 3003, 4, true, true, kNoRssi, kNoRssi, 1999 }); // loopback: no strengths
    run.push_back({ start + 4004, 5'000'000'000ull, true, true, 12, -128, 0 }); // past 32-bit sequence
    return run;
}

std::optional<RangeRun> readText(const QByteArray& text, QString* error)
{
    // QBuffer takes a non-const QByteArray pointer, so the text is copied first.
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readRangeRunCsv(buffer, error);
}

TEST(RunFile, SavedRunReopensUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    const RangeRun run = sampleRun();
    QString error;
    ASSERT_TRUE(saveRangeRun(path, run, &error)) << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readLine().trimmed(), QByteArray(kRangeRunCsvHeader));
    // The comma operator reads and drops the first data row, keeping the second, the lost packet.
    const QByteArray lost = (file.readLine(), file.readLine());
    EXPECT_TRUE(lost.endsWith(",2,1,0,,,\n")) << lost.toStdString(); // missing values stay empty
    file.close();

    const std::optional<RangeRun> reopened = loadRangeRun(path, &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    EXPECT_EQ(*reopened, run);
}

TEST(RunFile, SaveOverAnEarlierRunReplacesItAndAFailedSaveSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    QString error;
    const RangeRun run = sampleRun();
    ASSERT_TRUE(saveRangeRun(path, run, &error));
    // Saving one packet over the five-packet file leaves one row, so a save replaces rather than
    // appends.
    ASSERT_TRUE(saveRangeRun(path, RangeRun(run.begin(), run.begin() + 1), &error));
    EXPECT_EQ(loadRangeRun(path, &error)->size(), 1u);

    // The directory does not exist, so the save fails and says why.
    EXPECT_FALSE(saveRangeRun(dir.filePath("missing/run.csv"), sampleRun(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(loadRangeRun(dir.filePath("absent.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RunFile, AcceptsWindowsLineEndsAByteOrderMarkAndBlankLines)
{
    // 10:00:00.250 at +02:00 is 08:00:00.250 UTC, 750 ms before 08:00:01Z, so offsets are applied.
    // The blank CRLF line between the rows is skipped.
    const QByteArray text = "\xEF\xBB\xBF" + QByteArray(kRangeRunCsvHeader)
        + "\r\n2024-05-01T10:00:00.250+02:00,1,1,1,-50,,20\r\n\r\n2024-05-01T08:00:01Z,2,1,0,,,\r\n";
    QString error;
    const std::optional<RangeRun> run = readText(text, &error);
    ASSERT_TRUE(run) << error.toStdString();
    ASSERT_EQ(run->size(), 2u);
    EXPECT_EQ((*run)[1].timeMs - (*run)[0].timeMs, 750);
    EXPECT_EQ((*run)[0].localRssi, -50);
    EXPECT_EQ((*run)[0].remoteRssi, kNoRssi);
    EXPECT_EQ((*run)[1].roundTripMs, kNoRoundTrip);
}

// One rejected input: the case name, the text and the start of the expected error.
struct BadCase {
    const char* name;
    QByteArray text;
    const char* error;
};

class RunFileRejects : public testing::TestWithParam<BadCase> { };

TEST_P(RunFileRejects, MalformedTextWithItsLineAndLoadsNothing)
{
    QString error;
    EXPECT_FALSE(readText(GetParam().text, &error));
    // Only the start of the message is matched, so detail may follow it.
    EXPECT_TRUE(error.startsWith(QLatin1String(GetParam().error))) << error.toStdString();
}

const QByteArray kHeader = QByteArray(kRangeRunCsvHeader) + "\n";
const QByteArray kGoodRow = "2024-05-01T10:00:00.000Z,1,1,1,-50,-60,20\n";

INSTANTIATE_TEST_SUITE_P(Cases, RunFileRejects,
    testing::Values(BadCase { "Empty", "", "empty file" }, BadCase { "BlankOnly", "\n\n", "empty file" },
        BadCase { "OtherCsv", "a,b,c\n1,2,3\n", "line 1: not a range test run" },
        BadCase { "FewFields", kHeader + kGoodRow + "2024-05-01T10:00:01Z,2,1,1,-50,-60\n", "line 3: 6 fields" },
        BadCase { "BadTime", kHeader + "yesterday,1,1,1,,,\n", "line 2: time" },
        BadCase { "BadSequence", kHeader + "2024-05-01T10:00:00Z,x,1,1,,,\n", "line 2: sequence" },
        BadCase { "BadFlag", kHeader + kGoodRow + kGoodRow + "2024-05-01T10:00:00Z,3,1,2,,,\n", "line 4: received" },
        BadCase { "BadRssi", kHeader + "2024-05-01T10:00:00Z,1,1,1,-5x,,\n", "line 2: local_rssi" },
        BadCase { "NegativeRoundTrip", kHeader + "2024-05-01T10:00:00Z,1,1,1,,,-3\n", "line 2: round_trip_ms" },
        BadCase { "Quoted", kHeader + "\"2024-05-01T10:00:00Z\",1,1,1,,,\n", "line 2: time" },
        BadCase { "EndlessLine", kHeader + QByteArray(100'000, '7'), "line 2: line too long" }),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

} // namespace
