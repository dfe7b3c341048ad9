// The data terminal without a display: traffic lines, the send procedure
// (once and automatic) and the command files and tables.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QTemporaryDir>

#include <atomic>

#include "foundation/app_paths.h"
#include "foundation/hex_bytes.h"
#include "hub/message_hub.h"
#include "models/terminal/auto_send_thread.h"
#include "models/terminal/command_file.h"
#include "models/terminal/command_table_model.h"
#include "models/terminal/terminal_sender.h"
#include "models/terminal/terminal_text.h"
#include "ui_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Terminal lines ----------------------------------------------------------------

TEST(TerminalText, TrafficLineShowsTimeDirectionAndBytes)
{
    CConfigDocument texts; // keys are their own texts
    RwRecord record;
    record.bytes = { 0x41, 0x42, 0x43 };
    record.length = 3;
    record.received = true;
    // Seconds since the epoch. The expected time is formatted the same way in local time, so the
    // check holds in any time zone.
    record.time = 1700000000;
    const QString time = QDateTime::fromSecsSinceEpoch(record.time).toString(QStringLiteral("HH:mm:ss"));
    // true shows the bytes as spaced hex, false shows them as text; each line ends with CR LF.
    EXPECT_EQ(FormatTrafficLine(record, true, texts), QStringLiteral("[%1][recv] 41 42 43\r\n").arg(time));
    EXPECT_EQ(FormatTrafficLine(record, false, texts), QStringLiteral("[%1][recv] ABC\r\n").arg(time));
    record.received = false;
    record.bytes = { 0x61, 0x00, 0x62 };
    // The text view stops at the zero byte, so 'a', 0, 'b' shows only "a".
    EXPECT_EQ(FormatTrafficLine(record, false, texts), QStringLiteral("[%1][send] a\r\n").arg(time));
    EXPECT_EQ(FormatTrafficCounters(12, 345), QStringLiteral("S:12  R:345"));
}

TEST(TerminalText, SendBytesFromInput)
{
    struct Case {
        const char* input;
        bool hex;
        bool newline;
        SendBytes::Outcome outcome;
        Bytes bytes;
    };
    // Hex input takes one- or two-digit tokens split by spaces; a three-digit token, a bare 0x or
    // only spaces is a hex error. With newline set, CR LF is appended, so empty text still sends
    // two bytes; without it empty text is Empty.
    const Case cases[] = {
        { "01 2 ff", true, false, SendBytes::Ready, { 0x01, 0x02, 0xFF } },
        { "01 2 ff", true, true, SendBytes::Ready, { 0x01, 0x02, 0xFF, 0x0D, 0x0A } },
        { "123", true, false, SendBytes::HexError, {} },
        { "0x", true, false, SendBytes::HexError, {} },
        { "   ", true, false, SendBytes::HexError, {} },
        { "AT", false, true, SendBytes::Ready, { 0x41, 0x54, 0x0D, 0x0A } },
        { "", false, true, SendBytes::Ready, { 0x0D, 0x0A } },
        { "", false, false, SendBytes::Empty, {} },
    };
    for (const Case& c : cases) {
        const SendBytes r = BuildSendBytes(QString::fromLatin1(c.input), c.hex, c.newline);
        EXPECT_EQ(r.outcome, c.outcome) << c.input;
        // Bytes are compared only for Ready outcomes.
        if (c.outcome == SendBytes::Ready) {
            EXPECT_EQ(r.bytes, c.bytes) << c.input;
        }
    }
}

TEST(TerminalText, ProtocolTabForKindAndWorkType)
{
    // The LoRa kind names LoRa whatever the work type, Zigbee names by work type, and no work
    // type, TRM57x or no kind gives no name.
    const std::tuple<int, int, const char*> cases[] = { { DEV_KIND_LORA, 0, "LoRa" }, { DEV_KIND_LORA, 6, "LoRa" },
        { DEV_KIND_ZIGBEE, WORK_TYPE_SWIFTBEE, "SwiftBee" }, { DEV_KIND_ZIGBEE, WORK_TYPE_DOZEBEE, "DozeBee" },
        { DEV_KIND_ZIGBEE, WORK_TYPE_QORNET, "QORNET" }, { DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, "QorMesh" },
        { DEV_KIND_ZIGBEE, WORK_TYPE_NONE, "" }, { DEV_KIND_TRM57X, 5, "" }, { DEV_KIND_NONE, 4, "" } };
    for (auto [kind, workType, name] : cases)
        EXPECT_EQ(ProtocolNameFor(kind, workType), QString::fromLatin1(name)) << kind << "/" << workType;
    // Either %d or %s takes the number.
    EXPECT_EQ(FillNumber(QStringLiteral("Command %d"), 7), QStringLiteral("Command 7"));
    EXPECT_EQ(FillNumber(QStringLiteral("%s rows"), 2), QStringLiteral("2 rows"));
}

// ---- Sending through the hub ----------------------------------------------------------

class SenderTest : public ::testing::Test {
protected:
    CConfigDocument texts;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    MessageRecorder boxes;
    // Points at the recorder the hub owns after SetUp; the fixture only reads it.
    WriteRecorder* device = nullptr;
    // Declared after hub, texts and messenger, which it is built from, so they are initialised
    // before it.
    CTerminalSender sender { hub, texts, messenger };

    void SetUp() override
    {
        messenger.SetSink(&boxes);
        // The pointer is taken before ownership moves to the hub so the test can read the writes
        // later.
        auto owned = std::make_unique<WriteRecorder>();
        device = owned.get();
        hub.AddController(CTRL_DEVICE, std::move(owned));
    }
};

TEST_F(SenderTest, WritesParsedBytesAndReportsFailures)
{
    int hookRuns = 0;
    sender.SetHexErrorHook([&] { ++hookRuns; });
    sender.SetInput({ QStringLiteral("01 2 ff"), true, false });
    EXPECT_TRUE(sender.SendOnce());
    EXPECT_EQ(device->Writes(), (std::vector<Bytes> { { 0x01, 0x02, 0xFF } }));
    EXPECT_TRUE(boxes.Shown().empty());

    // "0g" is not hex: nothing is written, the hex error box shows and the hook runs.
    sender.SetInput({ QStringLiteral("0g"), true, false });
    EXPECT_FALSE(sender.SendOnce());
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_send_err_hex") });
    EXPECT_EQ(hookRuns, 1);

    boxes.Clear();
    // ok = 0 makes the recorder fail writes; the bytes still reach it, but SendOnce reports
    // failure.
    device->ok = 0;
    sender.SetInput({ QStringLiteral("AT"), false, true });
    EXPECT_FALSE(sender.SendOnce());
    EXPECT_EQ(device->Writes().back(), (Bytes { 0x41, 0x54, 0x0D, 0x0A }));
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_data_send_failed") });

    boxes.Clear();
    const size_t writes = device->Writes().size();
    // Empty input without newline is the Empty outcome: false, with neither a write nor a box.
    sender.SetInput({ QString(), false, false });
    EXPECT_FALSE(sender.SendOnce()); // nothing to send: no write, no box
    EXPECT_EQ(device->Writes().size(), writes);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SenderTest, CommandRowsSendTheirHexData)
{
    // Spaces around the hex are accepted.
    EXPECT_TRUE(sender.SendHexText(QStringLiteral(" AB BC CD D1 AA ")));
    EXPECT_EQ(device->Writes().back(), (Bytes { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA }));
    // Empty text, a three-digit token and non-hex text each give the hex error box.
    for (const char* bad : { "", "ABC", "zz" }) {
        boxes.Clear();
        EXPECT_FALSE(sender.SendHexText(QString::fromLatin1(bad)));
        EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_send_err_hex") }) << bad;
    }
}

TEST_F(SenderTest, AutoSendRepeatsUntilASendFailsThenReportsOnce)
{
    std::atomic<int> sends { 0 };
    std::atomic<int> failures { 0 };
    // Three good sends are followed by a fourth with bad hex that returns false; the failure
    // callback must then run once and the thread stop.
    CAutoSendThread thread(
        hub.Workers(),
        [&] {
            const int n = ++sends;
            sender.SetInput({ n < 4 ? QStringLiteral("01") : QStringLiteral("zz"), true, false });
            return sender.SendOnce();
        },
        [&] { ++failures; });
    ASSERT_TRUE(thread.StartSending(1));
    // Waits up to 5 s while serving the hub's dispatcher so hand-offs to it keep running.
    EXPECT_TRUE(thread.Wait(5000, &hub.Dispatcher()));
    EXPECT_EQ(sends.load(), 4);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_FALSE(thread.Sending());
    // Only the three good sends reached the device; the fourth failed at parsing.
    EXPECT_EQ(device->Writes().size(), 3u);
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_send_err_hex") });
}

TEST_F(SenderTest, AutoSendStopsDuringALongWait)
{
    std::atomic<int> sends { 0 };
    // Every send succeeds and no failure callback is given; the 60 s period allows just the first
    // send before the stop.
    CAutoSendThread thread(hub.Workers(), [&] { return ++sends > 0; }, {});
    ASSERT_TRUE(thread.StartSending(60000));
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return sends.load() == 1; }, 5000));
    EXPECT_FALSE(thread.StartSending(10)) << "one thread at a time";
    thread.StopSending();
    // Waits without a dispatcher: StopSending must end the 60 s wait within 2 s.
    EXPECT_TRUE(thread.Wait(2000));
    EXPECT_EQ(sends.load(), 1);
    ASSERT_TRUE(thread.StartSending(60000)) << "a stopped thread starts again";
    thread.SetPeriod(1); // a shorter period ends the current wait
    // With a 1 ms period at least three more sends follow within 5 s.
    EXPECT_TRUE(hub.Dispatcher().WaitUntil([&] { return sends.load() >= 4; }, 5000));
}

// ---- Command files --------------------------------------------------------------------

QByteArray Protocols(int count)
{
    // Builds a command file of count protocols P0, P1 …, each with one row named n<i> whose data
    // is "AB <i>".
    QByteArray xml = "<?xml version=\"1.0\"?><Commands>";
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<Protocol name=\"P%1\"><Item name=\"n%1\" data=\"AB %1\" type=\"t\" comment=\"c\"/>"
                              "</Protocol>")
                   .arg(i)
                   .toUtf8();
    return xml + "</Commands>";
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CommandFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString user = dir.filePath(QStringLiteral("cmd.xml"));
    QString shipped = dir.filePath(QStringLiteral("cmd_default.xml"));
    // The first two arguments are both the user path, so Load and Save here both act on it; the
    // third is the shipped default.
    CCommandStore store { user, user, shipped };
};

TEST_F(CommandFiles, ShowThirtyProtocolsAndKeepTheRestWhenSaving)
{
    // Of 31 protocols, 30 are shown and the 31st is kept in extra, so a save writes it back.
    ASSERT_TRUE(WriteFile(user, Protocols(31)));
    auto loaded = store.Load();
    ASSERT_TRUE(loaded.file);
    EXPECT_FALSE(loaded.fromDefault);
    EXPECT_EQ(loaded.file->shown.size(), 30u);
    ASSERT_EQ(loaded.file->extra.size(), 1u);
    EXPECT_EQ(loaded.file->shown[0].rows[0], (CommandRow { "n0", "AB 0", "t", "c" }));

    loaded.file->shown[0].rows[0].name = QStringLiteral("renamed");
    ASSERT_TRUE(store.Save(*loaded.file));
    // The saved file opens with an XML declaration naming UTF-8 and a CR LF before the root.
    EXPECT_TRUE(ReadAll(user).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Commands>"));
    auto again = ReadCommandFile(user);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shown[0].rows[0].name, QStringLiteral("renamed"));
    ASSERT_EQ(again->extra.size(), 1u);
    EXPECT_EQ(again->extra[0].name, QStringLiteral("P30"));
}

TEST_F(CommandFiles, UnreadableUserFileIsKeptAsideAndTheDefaultLoads)
{
    // Unclosed elements make the user file unreadable.
    const QByteArray broken = "<Commands><Protocol name=\"mine\">";
    ASSERT_TRUE(WriteFile(user, broken));
    ASSERT_TRUE(WriteFile(shipped, Protocols(2)));
    auto loaded = store.Load();
    ASSERT_TRUE(loaded.file);
    EXPECT_TRUE(loaded.fromDefault);
    EXPECT_EQ(loaded.file->shown.size(), 2u);
    // The broken user file is copied aside byte for byte before the default is loaded.
    ASSERT_FALSE(loaded.keptCopy.isEmpty());
    EXPECT_EQ(ReadAll(loaded.keptCopy), broken);

    ASSERT_TRUE(store.Save(*loaded.file));
    EXPECT_EQ(ReadAll(loaded.keptCopy), broken) << "saving never touches the kept copy";
    // The save wrote the default's two protocols to the user path.
    EXPECT_EQ(ReadCommandFile(user)->shown.size(), 2u);
}

TEST_F(CommandFiles, MissingFilesAndRestoreDefault)
{
    // With neither file present Load yields no file.
    EXPECT_FALSE(store.Load().file) << "neither file";
    ASSERT_TRUE(WriteFile(shipped, Protocols(1)));
    auto loaded = store.Load();
    ASSERT_TRUE(loaded.file);
    EXPECT_TRUE(loaded.keptCopy.isEmpty()) << "a missing user file needs no copy";
    EXPECT_FALSE(store.Save(CommandFile {})) << "no tabs, nothing written";
    EXPECT_FALSE(QFile::exists(user));

    ASSERT_TRUE(WriteFile(user, Protocols(3)));
    EXPECT_EQ(store.Load().file->shown.size(), 3u);
    // With the user file gone, Load falls back to the shipped one-protocol file.
    store.RemoveUserFile();
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(store.Load().file->shown.size(), 1u);
    EXPECT_FALSE(ReadCommandFile(shipped + QStringLiteral(".none")));
    ASSERT_TRUE(WriteFile(user, "<Other/>"));
    EXPECT_FALSE(ReadCommandFile(user)) << "another root element";
}

TEST(ShippedCommands, EveryProtocolAndEveryRowIsUsable)
{
    // Reads cmd_default.xml from the program's directory, so that file must be installed there.
    const auto file = ReadCommandFile(GetProgramDir() + QStringLiteral("cmd_default.xml"));
    ASSERT_TRUE(file);
    QStringList names;
    for (const CommandProtocol& protocol : file->shown) {
        names << protocol.name;
        EXPECT_FALSE(protocol.rows.empty()) << protocol.name.toStdString();
        for (const CommandRow& row : protocol.rows) {
            // Each row's data must parse as hex within 1024 bytes and yield at least one byte.
            const HexParseResult parsed = ParseHexBytes(row.data, 1024);
            EXPECT_TRUE(parsed.ok && !parsed.bytes.empty()) << row.name.toStdString();
            EXPECT_FALSE(row.name.isEmpty());
        }
    }
    for (const char* expected : { "QorMesh", "SwiftBee", "DozeBee", "QORNET", "LoRa", "TRM57x" })
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;
}

TEST(CommandTable, AddRemoveFilterAndDragBetweenTabs)
{
    CConfigDocument texts;
    // A tab named A with no rows; texts without a translation give back their key.
    CCommandTableModel first({ QStringLiteral("A"), {} }, texts);
    first.AddDefaultRow();
    first.AddDefaultRow();
    EXPECT_EQ(first.Row(1), (CommandRow { "fmt_cmd_name", "AB BC CD ", "", "" })) << "no translation: the key";
    first.setData(first.index(0, CCommandTableModel::ColName), QStringLiteral("read config"), Qt::EditRole);
    first.setData(first.index(0, CCommandTableModel::ColComment), QStringLiteral("hidden words"), Qt::EditRole);
    // The send column cannot be edited.
    EXPECT_FALSE(first.flags(first.index(0, CCommandTableModel::ColSend)) & Qt::ItemIsEditable);

    // Filters match by case-sensitive substring on name and data, not on the comment. "read" hits
    // row 0 only, "BC CD" both rows through the default data, and "READ" and "hidden" neither.
    // Empty or blank filters show every row.
    const std::pair<const char*, std::vector<bool>> filters[]
        = { { "", { true, true } }, { "  ", { true, true } }, { "read", { true, false } }, { "BC CD", { true, true } },
              { "READ", { false, false } }, { "hidden", { false, false } } };
    for (const auto& [filter, shown] : filters)
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(first.RowMatches(row, QString::fromLatin1(filter)), shown[row]) << filter << " row " << row;

    CCommandTableModel second({ QStringLiteral("B"), { { "x", "01", "", "" } } }, texts);
    // Cells from columns 1 and 3 of row 0 are dragged; the dropped row carries row 0's name and
    // comment.
    std::unique_ptr<QMimeData> mime(first.mimeData({ first.index(0, 1), first.index(0, 3) }));
    // Dropped at row 0, ahead of B's existing row.
    ASSERT_TRUE(second.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, {}));
    ASSERT_EQ(second.rowCount(), 2);
    EXPECT_EQ(second.Row(0).name, QStringLiteral("read config"));
    EXPECT_EQ(second.Row(0).comment, QStringLiteral("hidden words"));

    // Repeated, unsorted indices are accepted: {1, 0, 1} empties the two-row table.
    first.RemoveRowsAt({ 1, 0, 1 });
    EXPECT_EQ(first.rowCount(), 0);
}

} // namespace
