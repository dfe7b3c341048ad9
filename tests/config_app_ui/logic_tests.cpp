// The rules behind RadioDesk's widgets, without a display: hex text, terminal
// lines and sending, the command files, the configuration grid, the device tree
// and the serial settings.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QTemporaryDir>

#include <atomic>
#include <limits>

#include "app/app_paths.h"
#include "core/message_hub.h"
#include "ui_test_support.h"
#include "viewmodel/auto_send_thread.h"
#include "viewmodel/command_file.h"
#include "viewmodel/command_table_model.h"
#include "viewmodel/device_list_model.h"
#include "foundation/hex_bytes.h"
#include "viewmodel/property_grid_model.h"
#include "viewmodel/serial_form.h"
#include "viewmodel/terminal_sender.h"
#include "viewmodel/terminal_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Hex text and terminal lines ------------------------------------------------------

TEST(HexBytes, ParsesTokensOfOneOrTwoDigits)
{
    // Each case gives the input, the byte capacity passed in, whether parsing succeeds, and the
    // bytes expected on success.
    struct Case {
        const char* text;
        size_t capacity;
        bool ok;
        Bytes bytes;
    };
    // Tokens are separated by spaces and have one or two hex digits in either case. A three-digit
    // token, a non-hex letter or a minus sign fails the whole parse, and empty text succeeds with
    // no bytes. With capacity 2, "01 02 03 04" still succeeds but yields only 01 02.
    const Case cases[] = {
        { "01 2 ff", 16, true, { 0x01, 0x02, 0xFF } },
        { "  0A   b  ", 16, true, { 0x0A, 0x0B } },
        { "01 02 03 04", 2, true, { 0x01, 0x02 } }, // stops when full
        { "", 16, true, {} },
        { "123", 16, false, {} },
        { "0G", 16, false, {} },
        { "01 -1", 16, false, {} },
    };
    for (const Case& c : cases) {
        const HexParseResult r = ParseHexBytes(QString::fromLatin1(c.text), c.capacity);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        // Bytes are compared only on success, since failing cases promise nothing about partial
        // output.
        if (c.ok) {
            EXPECT_EQ(r.bytes, c.bytes) << c.text;
        }
    }
    const Bytes bytes { 0x00, 0xAB, 0x7F };
    // Output uses two uppercase digits per byte joined by single spaces; an empty vector gives an
    // empty string.
    EXPECT_EQ(FormatHexBytes(bytes), QStringLiteral("00 AB 7F"));
    EXPECT_EQ(FormatHexBytes(Bytes {}), QString());
}

TEST(TerminalText, TrafficLineShowsTimeDirectionAndBytes)
{
    CConfigDocument texts; // keys are their own texts
    RwRecord record;
    record.bytes = { 0x41, 0x42, 0x43 };
    record.length = 3;
    record.received = true;
    // Any fixed second count works here, because the expected time is built with the same
    // local-time formatting, so the test holds in every time zone.
    record.time = 1700000000;
    const QString time = QDateTime::fromSecsSinceEpoch(record.time).toString(QStringLiteral("HH:mm:ss"));
    // With hex on, the bytes print as spaced hex; with hex off, they print as text. The direction
    // shows as the "recv" or "send" key, and each line ends in CR LF.
    EXPECT_EQ(FormatTrafficLine(record, true, texts), QStringLiteral("[%1][recv] 41 42 43\r\n").arg(time));
    EXPECT_EQ(FormatTrafficLine(record, false, texts), QStringLiteral("[%1][recv] ABC\r\n").arg(time));
    record.received = false;
    // The text form stops at the zero byte, so only "a" of 'a', 0, 'b' appears.
    record.bytes = { 0x61, 0x00, 0x62 };
    EXPECT_EQ(FormatTrafficLine(record, false, texts), QStringLiteral("[%1][send] a\r\n").arg(time));
    // The sent count comes first, then the received count, separated by two spaces.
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
    // Hex input gives HexError when a token is bad ("0x") or no bytes result (only blanks), and
    // text input is sent byte by byte. The newline flag appends 0x0D 0x0A in either mode, so empty
    // text with a newline still sends two bytes, while empty text without one is Empty.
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
        if (c.outcome == SendBytes::Ready) {
            EXPECT_EQ(r.bytes, c.bytes) << c.input;
        }
    }
}

TEST(TerminalText, ProtocolTabForKindAndWorkType)
{
    // LoRa devices get "LoRa" whatever the work type. Zigbee devices are named by work type. No
    // work type, other kinds or no kind give an empty name.
    const std::tuple<int, int, const char*> cases[] = { { DEV_KIND_LORA, 0, "LoRa" }, { DEV_KIND_LORA, 6, "LoRa" },
        { DEV_KIND_ZIGBEE, WORK_TYPE_SWIFTBEE, "SwiftBee" }, { DEV_KIND_ZIGBEE, WORK_TYPE_DOZEBEE, "DozeBee" },
        { DEV_KIND_ZIGBEE, WORK_TYPE_QORNET, "QORNET" }, { DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, "QorMesh" },
        { DEV_KIND_ZIGBEE, WORK_TYPE_NONE, "" }, { DEV_KIND_TRM57X, 5, "" }, { DEV_KIND_NONE, 4, "" } };
    for (auto [kind, workType, name] : cases)
        EXPECT_EQ(ProtocolNameFor(kind, workType), QString::fromLatin1(name)) << kind << "/" << workType;
    // FillNumber puts the number in place of a %d or %s placeholder.
    EXPECT_EQ(FillNumber(QStringLiteral("Command %d"), 7), QStringLiteral("Command 7"));
    EXPECT_EQ(FillNumber(QStringLiteral("%s rows"), 2), QStringLiteral("2 rows"));
}

// ---- Sending through the hub ----------------------------------------------------------

class SenderTest : public ::testing::Test {
protected:
    // This fixture wires the sender to a hub whose device controller records every write, and
    // routes message boxes to a recorder that keeps their text keys.
    CConfigDocument texts;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    MessageRecorder boxes;
    WriteRecorder* device = nullptr;
    // Members are built in declaration order, so hub, texts and messenger already exist when
    // sender is constructed from them.
    CTerminalSender sender { hub, texts, messenger };

    void SetUp() override
    {
        messenger.SetSink(&boxes);
        // The hub takes ownership of the recorder. The raw pointer is kept only to read its writes
        // and to set ok.
        auto owned = std::make_unique<WriteRecorder>();
        device = owned.get();
        hub.AddController(CTRL_DEVICE, std::move(owned));
    }
};

TEST_F(SenderTest, WritesParsedBytesAndReportsFailures)
{
    int hookRuns = 0;
    // The hook counts hex parse failures, so it should run once for each send that fails to parse.
    sender.SetHexErrorHook([&] { ++hookRuns; });
    sender.SetInput({ QStringLiteral("01 2 ff"), true, false });
    EXPECT_TRUE(sender.SendOnce());
    EXPECT_EQ(device->Writes(), (std::vector<Bytes> { { 0x01, 0x02, 0xFF } }));
    EXPECT_TRUE(boxes.Shown().empty());

    // "0g" fails to parse, so nothing is written, the hex error key is shown and the hook runs.
    sender.SetInput({ QStringLiteral("0g"), true, false });
    EXPECT_FALSE(sender.SendOnce());
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_send_err_hex") });
    EXPECT_EQ(hookRuns, 1);

    boxes.Clear();
    // With ok at 0 the write fails, but the bytes are still recorded and the send failure key is
    // shown.
    device->ok = 0;
    sender.SetInput({ QStringLiteral("AT"), false, true });
    EXPECT_FALSE(sender.SendOnce());
    EXPECT_EQ(device->Writes().back(), (Bytes { 0x41, 0x54, 0x0D, 0x0A }));
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_data_send_failed") });

    boxes.Clear();
    // Empty input without a newline gives Empty: SendOnce returns false without writing or showing
    // anything.
    const size_t writes = device->Writes().size();
    sender.SetInput({ QString(), false, false });
    EXPECT_FALSE(sender.SendOnce()); // nothing to send: no write, no box
    EXPECT_EQ(device->Writes().size(), writes);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SenderTest, CommandRowsSendTheirHexData)
{
    // Leading and trailing spaces are ignored, and the whole row's data goes to the device as one
    // write.
    EXPECT_TRUE(sender.SendHexText(QStringLiteral(" AB BC CD D1 AA ")));
    EXPECT_EQ(device->Writes().back(), (Bytes { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA }));
    // Unlike ParseHexBytes alone, where empty text succeeds with no bytes, sending empty text
    // counts as a hex error.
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
    // The first callback does one send per period and returns false on failure. The second
    // callback runs after that failure ends the loop.
    CAutoSendThread thread(
        [&] {
            const int n = ++sends;
            // Sends 1 to 3 use "01". The fourth uses "zz", which fails and stops the thread.
            sender.SetInput({ n < 4 ? QStringLiteral("01") : QStringLiteral("zz"), true, false });
            return sender.SendOnce();
        },
        [&] { ++failures; });
    ASSERT_TRUE(thread.StartSending(1));
    EXPECT_TRUE(thread.Wait(5000, &hub.Dispatcher()));
    // Four sends give three writes: the failing fourth call writes nothing, shows only the hex
    // error key and runs the failure callback once.
    EXPECT_EQ(sends.load(), 4);
    EXPECT_EQ(failures.load(), 1);
    EXPECT_FALSE(thread.Sending());
    EXPECT_EQ(device->Writes().size(), 3u);
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("tip_send_err_hex") });
}

TEST_F(SenderTest, AutoSendStopsDuringALongWait)
{
    std::atomic<int> sends { 0 };
    // The send always succeeds and there is no failure callback. With a 60 second period, a second
    // send could only come from an early wake.
    CAutoSendThread thread([&] { return ++sends > 0; }, {});
    ASSERT_TRUE(thread.StartSending(60000));
    // The first send runs right after start, before any period wait.
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return sends.load() == 1; }, 5000));
    // Starting while a send loop is already running is refused.
    EXPECT_FALSE(thread.StartSending(10)) << "one thread at a time";
    // Stopping must interrupt the 60 second wait, or Wait(2000) would time out.
    thread.StopSending();
    EXPECT_TRUE(thread.Wait(2000));
    EXPECT_EQ(sends.load(), 1);
    ASSERT_TRUE(thread.StartSending(60000)) << "a stopped thread starts again";
    thread.SetPeriod(1); // a shorter period ends the current wait
    // At 1 ms, four sends arrive well within 5 seconds, where the old period would allow only one.
    EXPECT_TRUE(hub.Dispatcher().WaitUntil([&] { return sends.load() >= 4; }, 5000));
}

// ---- Command files --------------------------------------------------------------------

QByteArray Protocols(int count)
{
    // Builds a Commands document with protocols P0, P1 and so on. Each protocol holds one row
    // whose name and data carry its index.
    QByteArray xml = "<?xml version=\"1.0\"?><Commands>";
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<Protocol name=\"P%1\"><Item name=\"n%1\" data=\"AB %1\" type=\"t\" comment=\"c\"/>"
                              "</Protocol>")
                   .arg(i)
                   .toUtf8();
    return xml + "</Commands>";
}

// Returns true only when the file opens and every byte is written.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file can't be opened.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CommandFiles : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory, which is removed along with the fixture.
    QTemporaryDir dir;
    QString user = dir.filePath(QStringLiteral("cmd.xml"));
    QString shipped = dir.filePath(QStringLiteral("cmd_default.xml"));
    // The first two arguments are both the user file; the third is the shipped default.
    CCommandStore store { user, user, shipped };
};

TEST_F(CommandFiles, ShowThirtyProtocolsAndKeepTheRestWhenSaving)
{
    // With 31 protocols, the first 30 become shown tabs and the last goes to extra, which is
    // written back on save.
    ASSERT_TRUE(WriteFile(user, Protocols(31)));
    auto loaded = store.Load();
    ASSERT_TRUE(loaded.file);
    EXPECT_FALSE(loaded.fromDefault);
    EXPECT_EQ(loaded.file->shown.size(), 30u);
    ASSERT_EQ(loaded.file->extra.size(), 1u);
    EXPECT_EQ(loaded.file->shown[0].rows[0], (CommandRow { "n0", "AB 0", "t", "c" }));

    loaded.file->shown[0].rows[0].name = QStringLiteral("renamed");
    ASSERT_TRUE(store.Save(*loaded.file));
    // Saving writes a declaration with UTF-8 encoding and a CR LF before the root element.
    EXPECT_TRUE(ReadAll(user).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Commands>"));
    auto again = ReadCommandFile(user);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shown[0].rows[0].name, QStringLiteral("renamed"));
    ASSERT_EQ(again->extra.size(), 1u);
    // The protocol beyond the 30 shown survives the save under its own name.
    EXPECT_EQ(again->extra[0].name, QStringLiteral("P30"));
}

TEST_F(CommandFiles, UnreadableUserFileIsKeptAsideAndTheDefaultLoads)
{
    // The elements are never closed, so the user file can't be read.
    const QByteArray broken = "<Commands><Protocol name=\"mine\">";
    ASSERT_TRUE(WriteFile(user, broken));
    ASSERT_TRUE(WriteFile(shipped, Protocols(2)));
    auto loaded = store.Load();
    ASSERT_TRUE(loaded.file);
    // Load falls back to the shipped file and copies the broken user file to keptCopy before
    // anything overwrites it.
    EXPECT_TRUE(loaded.fromDefault);
    EXPECT_EQ(loaded.file->shown.size(), 2u);
    ASSERT_FALSE(loaded.keptCopy.isEmpty());
    EXPECT_EQ(ReadAll(loaded.keptCopy), broken);

    // Save writes to the user path and leaves the copy byte for byte as it was.
    ASSERT_TRUE(store.Save(*loaded.file));
    EXPECT_EQ(ReadAll(loaded.keptCopy), broken) << "saving never touches the kept copy";
    EXPECT_EQ(ReadCommandFile(user)->shown.size(), 2u);
}

TEST_F(CommandFiles, MissingFilesAndRestoreDefault)
{
    // With neither a user file nor a shipped file, Load gives no file.
    EXPECT_FALSE(store.Load().file) << "neither file";
    ASSERT_TRUE(WriteFile(shipped, Protocols(1)));
    auto loaded = store.Load();
    ASSERT_TRUE(loaded.file);
    EXPECT_TRUE(loaded.keptCopy.isEmpty()) << "a missing user file needs no copy";
    // Saving a file with no tabs returns false and creates nothing.
    EXPECT_FALSE(store.Save(CommandFile {})) << "no tabs, nothing written";
    EXPECT_FALSE(QFile::exists(user));

    ASSERT_TRUE(WriteFile(user, Protocols(3)));
    EXPECT_EQ(store.Load().file->shown.size(), 3u);
    // Once the user file is removed, Load falls back to the shipped file with its single protocol.
    store.RemoveUserFile();
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(store.Load().file->shown.size(), 1u);
    // A missing path or a root element other than Commands gives no file.
    EXPECT_FALSE(ReadCommandFile(shipped + QStringLiteral(".none")));
    ASSERT_TRUE(WriteFile(user, "<Other/>"));
    EXPECT_FALSE(ReadCommandFile(user)) << "another root element";
}

TEST(ShippedCommands, EveryProtocolAndEveryRowIsUsable)
{
    // Reads the command file shipped beside the program, so the test fails if it isn't installed
    // there.
    const auto file = ReadCommandFile(GetProgramDir() + QStringLiteral("cmd_default.xml"));
    ASSERT_TRUE(file);
    QStringList names;
    for (const CommandProtocol& protocol : file->shown) {
        names << protocol.name;
        EXPECT_FALSE(protocol.rows.empty()) << protocol.name.toStdString();
        for (const CommandRow& row : protocol.rows) {
            // Every row's data must parse within 1024 bytes to at least one byte, so every row can
            // be sent.
            const HexParseResult parsed = ParseHexBytes(row.data, 1024);
            EXPECT_TRUE(parsed.ok && !parsed.bytes.empty()) << row.name.toStdString();
            EXPECT_FALSE(row.name.isEmpty());
        }
    }
    // Each work type named by ProtocolNameFor, plus TRM57x, must have its own tab.
    for (const char* expected : { "QorMesh", "SwiftBee", "DozeBee", "QORNET", "LoRa", "TRM57x" })
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;
}

TEST(CommandTable, AddRemoveFilterAndDragBetweenTabs)
{
    CConfigDocument texts;
    // Starts with a tab named A and no rows. AddDefaultRow appends a row with data "AB BC CD " and
    // an empty type and comment.
    CCommandTableModel first({ QStringLiteral("A"), {} }, texts);
    first.AddDefaultRow();
    first.AddDefaultRow();
    EXPECT_EQ(first.Row(1), (CommandRow { "fmt_cmd_name", "AB BC CD ", "", "" })) << "no translation: the key";
    first.setData(first.index(0, CCommandTableModel::ColName), QStringLiteral("read config"), Qt::EditRole);
    first.setData(first.index(0, CCommandTableModel::ColComment), QStringLiteral("hidden words"), Qt::EditRole);
    // The send column triggers sending and can't be edited as text.
    EXPECT_FALSE(first.flags(first.index(0, CCommandTableModel::ColSend)) & Qt::ItemIsEditable);

    // Filtering is case-sensitive and checks the name and data but not the comment, and blank
    // filters match every row. So "read" matches only the renamed row, "BC CD" matches both rows
    // through their data, and "READ" and "hidden" match none.
    const std::pair<const char*, std::vector<bool>> filters[]
        = { { "", { true, true } }, { "  ", { true, true } }, { "read", { true, false } }, { "BC CD", { true, true } },
              { "READ", { false, false } }, { "hidden", { false, false } } };
    for (const auto& [filter, shown] : filters)
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(first.RowMatches(row, QString::fromLatin1(filter)), shown[row]) << filter << " row " << row;

    CCommandTableModel second({ QStringLiteral("B"), { { "x", "01", "", "" } } }, texts);
    // Only two cells of row 0 are selected, yet the whole row travels, comment included.
    std::unique_ptr<QMimeData> mime(first.mimeData({ first.index(0, 1), first.index(0, 3) }));
    // Dropping at row 0 inserts before the existing row, so the moved row comes first.
    ASSERT_TRUE(second.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, {}));
    ASSERT_EQ(second.rowCount(), 2);
    EXPECT_EQ(second.Row(0).name, QStringLiteral("read config"));
    EXPECT_EQ(second.Row(0).comment, QStringLiteral("hidden words"));

    // Indices may repeat and come in any order. Each row is removed once, leaving none.
    first.RemoveRowsAt({ 1, 0, 1 });
    EXPECT_EQ(first.rowCount(), 0);
}

// ---- Configuration grid ---------------------------------------------------------------

PropItem Item(int id, const char* name, const char* group, int kind, const char* value, double min = 0, double max = 0,
    std::vector<PropOption> options = {})
{
    // The description is the name followed by "_desc", and a min and max of 0 mean no limit.
    PropItem item;
    item.id = id;
    item.name = QString::fromLatin1(name);
    item.description = item.name + QStringLiteral("_desc");
    item.group = QString::fromLatin1(group);
    item.kind = kind;
    item.value = QString::fromLatin1(value);
    item.min = min;
    item.max = max;
    item.options = std::move(options);
    return item;
}

std::vector<PropOption> Options(std::initializer_list<const char*> raws)
{
    std::vector<PropOption> out;
    // Each option gets the raw string in both of its fields.
    for (const char* raw : raws)
        out.push_back({ QString::fromLatin1(raw), QString::fromLatin1(raw) });
    return out;
}

class GridTest : public ::testing::Test {
protected:
    CConfigDocument texts; // without language files every text is its key
    CPropertyGridModel grid { texts };

    QString value(const char* name) const
    {
        return grid.FindByName(QString::fromLatin1(name)).data(Qt::EditRole).toString();
    }
    // Column 0 holds the caption, which the send mode rule suffixes with the in_use or not_used
    // key.
    QString caption(const char* name) const
    {
        return grid.FindByName(QString::fromLatin1(name)).siblingAtColumn(0).data().toString();
    }
    bool readOnly(const char* name) const
    {
        // ReadOnlyRole reports rows the send mode rule has locked as well as rows loaded
        // read-only.
        return grid.FindByName(QString::fromLatin1(name)).data(CPropertyGridModel::ReadOnlyRole).toBool();
    }
    bool set(const char* name, const char* text) { return set(name, QString::fromLatin1(text)); }
    bool set(const char* name, const QString& text)
    {
        return grid.SetValueText(grid.FindByName(QString::fromLatin1(name)), text);
    }
};

// A uint32 setting (the LoRa sleep time) has the maximum 4294967295: beyond int.
TEST_F(GridTest, RangesBeyondIntKeepTheirValues)
{
    grid.Load({ Item(29, "sleep", "g", PROP_KIND_RANGE, "1000", 0, 4294967295.0),
        Item(30, "wide", "g", PROP_KIND_RANGE, "-5", -1e30, 1e30) });
    EXPECT_EQ(value("sleep"), QStringLiteral("1000")) << "the loaded value stays";
    // Parsing is wider than int, and clamping is to this row's limits of 0 and 4294967295.
    const std::pair<const char*, const char*> cases[] = {
        { "250", "250" },
        { "3000000000", "3000000000" },
        { "4294967296", "4294967295" },
        { "99999999999999999999999", "4294967295" },
        { "-7", "0" },
        { "-99999999999999999999999", "0" },
        { "12ms", "12" },
    };
    for (auto [typed, stored] : cases) {
        EXPECT_TRUE(set("sleep", typed));
        EXPECT_EQ(value("sleep"), QString::fromLatin1(stored)) << typed;
    }
    EXPECT_EQ(value("wide"), QStringLiteral("-5"));
    EXPECT_TRUE(set("wide", QStringLiteral("123456789012")));
    EXPECT_EQ(value("wide"), QStringLiteral("123456789012"));
}

TEST_F(GridTest, LimitsSaturateInsteadOfOverflowing)
{
    EXPECT_EQ(CPropertyGridModel::Limit(4294967295.0), 4294967295LL);
    EXPECT_EQ(CPropertyGridModel::Limit(100.9), 100);
    EXPECT_EQ(CPropertyGridModel::Limit(-3.7), -3);
    // Only the side of ±9e18 is checked here, not the exact saturation points.
    EXPECT_GT(CPropertyGridModel::Limit(1e300), 9'000'000'000'000'000'000LL);
    EXPECT_LT(CPropertyGridModel::Limit(-1e300), -9'000'000'000'000'000'000LL);
    EXPECT_EQ(CPropertyGridModel::Limit(std::numeric_limits<double>::quiet_NaN()), 0);

    // Huge text and hex limits mean "long", not "nothing" or a crash.
    grid.Load({ Item(1, "text", "g", PROP_KIND_TEXT, "abc", 0, 1e20),
        Item(2, "hex", "g", PROP_KIND_HEX, "0x12AB", 0, 1e20) });
    EXPECT_EQ(value("text"), QStringLiteral("abc"));
    EXPECT_EQ(value("hex"), QStringLiteral("12AB"));
}

TEST_F(GridTest, TextLimitNeverSplitsACharacter)
{
    // U+1F600 takes two UTF-16 units; a limit falling between them drops it whole.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The value is set after Item, because Item takes Latin-1 text, which can't hold this
    // character.
    PropItem name = Item(2, "name", "g", PROP_KIND_TEXT, "", 0, 3);
    name.value = QStringLiteral("ab") + smile;
    grid.Load({ name });
    EXPECT_EQ(value("name"), QStringLiteral("ab"));
    EXPECT_TRUE(set("name", QStringLiteral("a") + smile + QStringLiteral("z")));
    EXPECT_EQ(value("name"), QStringLiteral("a") + smile);
    EXPECT_FALSE(value("name").toUtf8().contains("?"));
}

TEST_F(GridTest, GroupsFromPathsWithInnerCategoriesShared)
{
    // Group paths split at "##", so rows with the same path share one inner category, and top
    // groups appear in the order first seen.
    grid.Load({ Item(1, "a", "outer", PROP_KIND_TEXT, "1"), Item(2, "b", "outer##inner", PROP_KIND_TEXT, "2"),
        Item(3, "c", "other", PROP_KIND_TEXT, "3"), Item(4, "d", "outer##inner", PROP_KIND_TEXT, "4") });
    // There are two top groups: outer and other.
    ASSERT_EQ(grid.rowCount(), 2);
    const QModelIndex outer = grid.index(0, 0);
    EXPECT_EQ(outer.data().toString(), QStringLiteral("outer"));
    // Categories report kind -1 rather than a value kind.
    EXPECT_EQ(outer.data(CPropertyGridModel::KindRole).toInt(), -1);
    ASSERT_EQ(grid.rowCount(outer), 2); // row a, then category inner
    const QModelIndex inner = grid.index(1, 0, outer);
    EXPECT_EQ(inner.data().toString(), QStringLiteral("inner"));
    ASSERT_EQ(grid.rowCount(inner), 2);
    EXPECT_EQ(grid.index(1, 0, inner).data().toString(), QStringLiteral("d"));
    // A column 1 cell has the same parent as the column 0 cell of its row.
    EXPECT_EQ(grid.parent(grid.index(1, 1, inner)), inner);
    EXPECT_EQ(grid.index(0, 0).data().toString(), QStringLiteral("outer"));
}

TEST_F(GridTest, EachKindKeepsItsValueRule)
{
    // The hex max of 2 allows four hex digits, so "0xABCDEF" is cut to "ABCD". The range row is
    // limited to 1..100.
    grid.Load({ Item(1, "hex", "g", PROP_KIND_HEX, "0x1234", 0, 2), Item(2, "range", "g", PROP_KIND_RANGE, "5", 1, 100),
        Item(3, "free", "g", PROP_KIND_RANGE, "5"), Item(4, "short", "g", PROP_KIND_TEXT, "abcdef", 0, 4),
        Item(5, "open", "g", PROP_KIND_TEXT, "x"),
        Item(6, "choice", "g", PROP_KIND_OPTION, "on", 0, 0, Options({ "on", "off" })),
        Item(7, "button", "g", PROP_KIND_BUTTON, ""), Item(8, "fixed", "g", PROP_KIND_TEXT, "f") });
    const QModelIndex hex = grid.FindByName(QStringLiteral("hex"));
    // Editors see the digits alone, while the display adds 0x.
    EXPECT_EQ(hex.data(Qt::EditRole).toString(), QStringLiteral("1234"));
    EXPECT_EQ(hex.data(Qt::DisplayRole).toString(), QStringLiteral("0x1234"));
    EXPECT_TRUE(set("hex", "0xABCDEF"));
    EXPECT_EQ(value("hex"), QStringLiteral("ABCD"));

    // Numbers outside 1..100 clamp to the nearer limit, and trailing letters are dropped.
    const std::pair<const char*, const char*> ranges[] = { { "250", "100" }, { "0", "1" }, { "42x", "42" } };
    for (auto [typed, stored] : ranges) {
        EXPECT_TRUE(set("range", typed));
        EXPECT_EQ(value("range"), QString::fromLatin1(stored)) << typed;
    }
    EXPECT_TRUE(set("free", "123456"));
    EXPECT_EQ(value("free"), QStringLiteral("123456")) << "both limits 0: unclamped";

    // Text longer than the max of 4 is already cut when it is loaded.
    EXPECT_EQ(value("short"), QStringLiteral("abcd"));
    const QString longText(300, QLatin1Char('n'));
    EXPECT_TRUE(grid.SetValueText(grid.FindByName(QStringLiteral("open")), longText));
    EXPECT_EQ(value("open"), longText) << "no maximum: no limit, and not an empty value";

    // A value not in the option list is refused. A listed value is accepted and marks the row
    // changed.
    EXPECT_FALSE(set("choice", "maybe"));
    EXPECT_TRUE(set("choice", "off"));
    EXPECT_TRUE(grid.FindByName(QStringLiteral("choice")).data(CPropertyGridModel::ChangedRole).toBool());

    const QModelIndex button = grid.FindByName(QStringLiteral("button"));
    EXPECT_FALSE(grid.flags(button) & Qt::ItemIsEditable);
    // Buttons are toggled, not edited: ToggleButton returns true and the row then reports on.
    EXPECT_TRUE(grid.ToggleButton(button));
    EXPECT_TRUE(button.data(CPropertyGridModel::ButtonOnRole).toBool());
    // index(0, 1) is the value cell of the top group "g", which is a category.
    EXPECT_FALSE(grid.SetValueText(grid.index(0, 1), QStringLiteral("x"))) << "a category has no value";
}

TEST_F(GridTest, ReadOnlyRowsRefuseEdits)
{
    PropItem fixed = Item(1, "fixed", "g", PROP_KIND_TEXT, "f");
    fixed.readOnly = true;
    grid.Load({ fixed });
    // Both the edit and the editable flag are refused.
    EXPECT_FALSE(set("fixed", "g"));
    EXPECT_FALSE(grid.flags(grid.FindByName(QStringLiteral("fixed"))) & Qt::ItemIsEditable);
}

TEST_F(GridTest, SendModeRuleLocksOnlyWhenNotUnicast)
{
    // The transmit mode decides whether the destination and data format rows are locked, and the
    // mode and destination together mark each address row in use or not used.
    const auto transmitOptions = Options({ "unicast_mode", "broadcast_mode", "group_mode" });
    grid.Load({ Item(23, "SendModeTransmit", "t##s", PROP_KIND_OPTION, "unicast_mode", 0, 0, transmitOptions),
        Item(25, "SendModeDest", "t##s", PROP_KIND_OPTION, "dest_node_id", 0, 0,
            Options({ "dest_node_id", "dest_mac" })),
        Item(26, "SendModeUnicastDataFmt", "t##s", PROP_KIND_OPTION, "a", 0, 0, Options({ "a", "b" })),
        Item(10, "DstAddr", "w", PROP_KIND_HEX, "0x0001", 0, 2), Item(11, "DstMAC", "w", PROP_KIND_MAC, "00:01"),
        Item(28, "DestGroup", "w", PROP_KIND_RANGE, "1", 0, 100) });
    EXPECT_FALSE(readOnly("SendModeDest"));
    // In unicast with a node id destination, only DstAddr is in use.
    EXPECT_EQ(caption("DstAddr"), QStringLiteral("DstAddr [in_use]"));
    EXPECT_EQ(caption("DstMAC"), QStringLiteral("DstMAC [not_used]"));
    EXPECT_EQ(caption("DestGroup"), QStringLiteral("DestGroup [not_used]"));

    // Choosing the MAC destination swaps which address row is in use.
    ASSERT_TRUE(set("SendModeDest", "dest_mac"));
    ASSERT_TRUE(set("SendModeUnicastDataFmt", "b"));
    EXPECT_EQ(caption("DstAddr"), QStringLiteral("DstAddr [not_used]"));
    EXPECT_EQ(caption("DstMAC"), QStringLiteral("DstMAC [in_use]"));

    // Group mode locks both unicast rows, resets them to their loaded values and puts DestGroup in
    // use.
    ASSERT_TRUE(set("SendModeTransmit", "group_mode"));
    EXPECT_TRUE(readOnly("SendModeDest"));
    EXPECT_TRUE(readOnly("SendModeUnicastDataFmt"));
    EXPECT_EQ(value("SendModeDest"), QStringLiteral("dest_node_id")) << "reset to the loaded value";
    EXPECT_EQ(value("SendModeUnicastDataFmt"), QStringLiteral("a"));
    EXPECT_FALSE(set("SendModeDest", "dest_mac"));
    EXPECT_EQ(caption("DestGroup"), QStringLiteral("DestGroup [in_use]"));
    EXPECT_EQ(caption("DstAddr"), QStringLiteral("DstAddr [not_used]"));

    // Back in unicast the rows unlock, and setting unicast again or changing the format keeps the
    // chosen destination.
    ASSERT_TRUE(set("SendModeTransmit", "unicast_mode"));
    EXPECT_FALSE(readOnly("SendModeDest"));
    ASSERT_TRUE(set("SendModeDest", "dest_mac"));
    ASSERT_TRUE(set("SendModeTransmit", "unicast_mode") && set("SendModeUnicastDataFmt", "b"));
    EXPECT_EQ(value("SendModeDest"), QStringLiteral("dest_mac")) << "unicast keeps the user's choice";
}

TEST_F(GridTest, BaudRateSetsTheFrameIntervalAndBackAgain)
{
    grid.Load(
        { Item(17, "BaudRate", "com", PROP_KIND_OPTION, "115200", 0, 0, Options({ "2400", "9600", "115200", "1200" })),
            Item(27, "SerialInterval_QorMesh", "com", PROP_KIND_RANGE, "7", 0, 255) });
    // Going back to 115200 gives 7 again, so the interval depends only on the baud rate and not on
    // the previous value.
    const std::pair<const char*, const char*> cases[]
        = { { "9600", "15" }, { "2400", "60" }, { "1200", "2" }, { "115200", "7" } };
    for (auto [baud, interval] : cases) {
        ASSERT_TRUE(set("BaudRate", baud));
        EXPECT_EQ(value("SerialInterval_QorMesh"), QString::fromLatin1(interval)) << baud;
    }
    EXPECT_EQ(CPropertyGridModel::IntervalForBaudRate(230400), 3);
}

TEST(GridDescriptions, OptionDescriptionOnlyWithATranslation)
{
    QTemporaryDir dir;
    // Only "fast" has a "_desc" translation, so only that choice adds a line to the description.
    ASSERT_TRUE(WriteLanguage(
        dir, { { "fast_desc", "Quick sending" }, { "NodeKind", "Node type" }, { "WorkType_QorMesh", "Node type" } }));
    CConfigDocument texts;
    ASSERT_TRUE(texts.Load(dir.filePath(QStringLiteral("config.xml")).toStdString()));
    CPropertyGridModel grid(texts);
    PropItem item = Item(21, "Mode", "g", PROP_KIND_OPTION, "fast", 0, 0, Options({ "fast", "slow" }));
    item.description = QStringLiteral("How to send");
    grid.Load({ item, Item(5, "Node type", "g", PROP_KIND_OPTION, "router", 0, 0, Options({ "router" })) });
    const QModelIndex mode = grid.FindByName(QStringLiteral("Mode"));
    // The row's own description comes first, then the chosen option in brackets with its
    // translated description.
    EXPECT_EQ(
        mode.data(CPropertyGridModel::DescriptionRole).toString(), QStringLiteral("How to send\n[fast] Quick sending"));
    ASSERT_TRUE(grid.SetValueText(mode, QStringLiteral("slow")));
    EXPECT_EQ(mode.data(CPropertyGridModel::DescriptionRole).toString(), QStringLiteral("How to send"));
    // NodeType gives "router", the value of the row named "Node type".
    EXPECT_EQ(grid.NodeType(), QStringLiteral("router"));
}

TEST_F(GridTest, CopiesValuesOnlyIntoTheListItWasBuiltFrom)
{
    std::vector<PropItem> source { Item(2, "name", "g", PROP_KIND_TEXT, "old", 0, 16),
        Item(6, "channel", "g", PROP_KIND_RANGE, "11", 11, 26) };
    grid.Load(source);
    source[0].value = QStringLiteral("changed elsewhere"); // the grid keeps its own copy
    EXPECT_EQ(value("name"), QStringLiteral("old"));
    ASSERT_TRUE(set("name", "new") && set("channel", "20"));
    // Copying succeeds on the list the grid was built from, and it writes back the edited values,
    // with the channel as the text "20".
    ASSERT_TRUE(grid.CopyValuesTo(source));
    EXPECT_EQ(source[0].value, QStringLiteral("new"));
    EXPECT_EQ(source[1].value, QStringLiteral("20"));

    std::vector<PropItem> other { Item(3, "x", "g", PROP_KIND_TEXT, "keep"),
        Item(6, "channel", "g", PROP_KIND_RANGE, "1") };
    // A list with a different row or a different row count is refused, and its values stay
    // unchanged.
    EXPECT_FALSE(grid.CopyValuesTo(other));
    EXPECT_EQ(other[0].value, QStringLiteral("keep"));
    other.pop_back();
    EXPECT_FALSE(grid.CopyValuesTo(other));
}

// ---- Device tree ----------------------------------------------------------------------

DeviceInfo Device(int handle, const char* role, const char* address = "")
{
    // The work type is "wt" plus the handle, so each device's work type differs.
    DeviceInfo info;
    info.handle = handle;
    info.role = QString::fromLatin1(role);
    info.workType = QStringLiteral("wt%1").arg(handle);
    info.address = QString::fromLatin1(address);
    return info;
}

// Lists each group caption with its child count, for example "dev_remote (3):3".
QStringList GroupCaptions(const CDeviceListModel& model)
{
    QStringList out;
    for (int g = 0; g < model.rowCount(); ++g)
        out << model.index(g, 0).data().toString() + QStringLiteral(":%1").arg(model.rowCount(model.index(g, 0)));
    return out;
}

TEST(DeviceList, GroupsByRoleWithTheRemoteCount)
{
    CConfigDocument texts;
    CDeviceListModel model(texts);
    // Handle 1 is added twice: the second call replaces the first rather than adding a device.
    model.AddOrReplace(Device(1, "dev_local"));
    DeviceInfo second = Device(1, "dev_local", "0x0000");
    second.workType = QStringLiteral("QorMesh");
    const QModelIndex local = model.AddOrReplace(second);
    EXPECT_EQ(model.DeviceCount(), 1);
    EXPECT_EQ(local.siblingAtColumn(CDeviceListModel::ColWorkType).data().toString(), QStringLiteral("QorMesh"));
    ASSERT_NE(model.Local(), nullptr);
    EXPECT_EQ(model.Local()->address, QStringLiteral("0x0000"));

    for (int handle : { 100, 101, 102 })
        model.AddOrReplace(Device(handle, "dev_remote"));
    // The remote group's caption carries its count, and the local group's caption has none.
    EXPECT_EQ(GroupCaptions(model), (QStringList { "dev_local:1", "dev_remote (3):3" }));
    // The group row reads the same caption through ColRole.
    EXPECT_EQ(model.index(0, CDeviceListModel::ColRole, model.index(1, 0)).data().toString(),
        QStringLiteral("dev_remote (3)"));
    // MarkLoaded flags only the given handle.
    model.MarkLoaded(1);
    EXPECT_TRUE(model.IndexOf(1).data(CDeviceListModel::LoadedRole).toBool());
    EXPECT_FALSE(model.IndexOf(100).data(CDeviceListModel::LoadedRole).toBool());

    EXPECT_TRUE(model.Remove(101));
    // Removing a handle that is already gone returns false.
    EXPECT_FALSE(model.Remove(101));
    EXPECT_EQ(GroupCaptions(model), (QStringList { "dev_local:1", "dev_remote (2):2" }));
    EXPECT_EQ(model.DeviceAt(model.IndexOf(102))->handle, 102);

    // The local device and its loaded mark survive, and the now empty remote group disappears.
    model.RemoveRemotes();
    EXPECT_EQ(GroupCaptions(model), QStringList { "dev_local:1" });
    EXPECT_TRUE(model.IndexOf(1).data(CDeviceListModel::LoadedRole).toBool()) << "the local mark stays";
    // Clear removes every row and also resets the local device pointer.
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.Local(), nullptr);
}

// ---- Serial page rules ------------------------------------------------------

TEST(SerialFormCheck, TimeoutLimits)
{
    struct Case {
        const char* timeout;
        const char* charTimeout;
        const char* error;
        const char* timeoutText;
    };
    // The timeout must be 100..100000 and the char timeout 1..1000. Leading zeros are dropped, and
    // text that isn't a number comes back as "0".
    const Case cases[] = {
        { "2000", "20", nullptr, "2000" },
        { "99", "20", "tip_com_time_out_input_err", "99" },
        { "100", "1", nullptr, "100" },
        { "100000", "1000", nullptr, "100000" },
        { "100001", "20", "tip_com_time_out_input_err", "100001" },
        { "0200", "20", nullptr, "200" },
        { "abc", "20", "tip_com_time_out_input_err", "0" },
        { "2000", "0", "tip_com_char_time_out_input_err", "2000" },
        { "2000", "1001", "tip_com_char_time_out_input_err", "2000" },
        { "2000", "-5", "tip_com_char_time_out_input_err", "2000" },
    };
    for (const Case& c : cases) {
        // The other fields stay fixed: the port name comes back trimmed, and the baud rate, stop
        // bits and parity come back as numbers even when a timeout is rejected.
        SerialForm form { QStringLiteral(" /tmp/radio0 "), QStringLiteral("9600"), QStringLiteral("8"), 1, 2,
            QString::fromLatin1(c.timeout), QString::fromLatin1(c.charTimeout) };
        const SerialFormCheck check = CheckSerialForm(form);
        EXPECT_STREQ(check.errorKey, c.error) << c.timeout << "/" << c.charTimeout;
        EXPECT_EQ(check.timeoutText, QString::fromLatin1(c.timeoutText));
        EXPECT_EQ(check.request.portName, QStringLiteral("/tmp/radio0"));
        EXPECT_EQ(check.request.baudRate, 9600);
        EXPECT_EQ(check.request.stopBits, 2);
        EXPECT_EQ(check.request.parity, 2);
    }
}

} // namespace
