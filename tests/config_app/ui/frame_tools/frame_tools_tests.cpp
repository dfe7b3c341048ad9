// The frame generator and interpreter dialogs, their payload editor, and the
// terminal's live decoding, offscreen, against a small catalogue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "foundation/app_paths.h"
#include "foundation/hex_bytes.h"
#include "hub/hub_ids.h"
#include "hub/hub_window.h"
#include "hub/message_hub.h"
#include "models/frames/traffic_decoder.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/frame_generator/frames_generator.h"
#include "ui/tools/frame_interpreter/frames_interpreter_dlg.h"
#include "ui/widgets/frame_property.h"
#include "ui/widgets/payload_dlg.h"
#include "ui_test_support.h"

namespace {

// Ping: a length over the payload and a sum over everything before it. Levels: a
// count of (address, level) pairs, the level limited to 1..100. Mode and ModeB
// read the same bytes differently.
const char* const kCatalogue = R"(<Root><Frames>
<Frame name="Ping" protocol="qormesh, swiftbee" type="forever">
  <Item name="Head" valueType="hex" fixed="true" valueLen="2" value="AB BC"/>
  <Item name="FrameCode" valueType="hex" fixed="true" valueLen="1" value="0A"/>
  <Item name="Len" valueType="calc_len" valueLen="1" reference="5"/>
  <Item name="Name" valueType="string" valueLen="4" value="AB"/>
  <Item name="Payload" valueType="input_data" valueLen="0"/>
  <Item name="Sum" valueType="calc_crc" valueLen="1" reference="1~5"/>
</Frame>
<Frame name="Levels" protocol="qormesh" type="forever" addrMode="short">
  <Item name="Head" valueType="hex" fixed="true" valueLen="2" value="AB BC"/>
  <Item name="FrameCode" valueType="hex" fixed="true" valueLen="1" value="0B"/>
  <Item name="Count" valueType="repeat_cnt" valueLen="1" value="02" reference="4~5"/>
  <Item name="Addr" valueType="hex" valueLen="2" value="00 01" template="true"/>
  <Item name="Level" valueType="hex_range" valueLen="1" value="05" template="true"/>
</Frame>
<Frame name="Mode" protocol="qormesh" type="forever" addrMode="long" response="true">
  <Item name="Head" valueType="hex" fixed="true" valueLen="2" value="AB BC"/>
  <Item name="FrameCode" valueType="hex" fixed="true" valueLen="1" value="0C"/>
  <Item name="Mode" valueType="options" valueLen="1" value="01"/>
</Frame>
<Frame name="ModeB" protocol="qormesh" type="forever" addrMode="long" response="true">
  <Item name="Head" valueType="hex" fixed="true" valueLen="2" value="AB BC"/>
  <Item name="FrameCode" valueType="hex" fixed="true" valueLen="1" value="0C"/>
  <Item name="Raw" valueType="hex" valueLen="1" value="00"/>
</Frame>
<Frame name="LoRaPing" protocol="lora" type="special">
  <Item name="FrameCode" valueType="hex" fixed="true" valueLen="1" value="0D"/>
</Frame>
</Frames><Restraint>
  <Item name="Level" min="1" max="100"/>
  <Item name="Mode" min="0" max="1"><options><option value="0" desc="Off"/><option value="1" desc="On"/></options></Item>
</Restraint></Root>)";

// Each test loads the shipped texts, records message boxes, registers a WriteRecorder as the
// device controller and loads kCatalogue; the dialogs are built on the ui context over these.
class FrameToolsTest : public ::testing::Test {
protected:
    CConfigDocument texts;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    MessageRecorder boxes;
    CToolRegistry tools;
    CUiContext ui { hub, texts, messenger, tools };
    WriteRecorder* device = nullptr;
    frames::FrameCatalog catalog;

    void SetUp() override
    {
        ASSERT_TRUE(texts.Load((GetProgramDir() + QStringLiteral("config.xml")).toStdString()));
        messenger.SetSink(&boxes);
        // The hub takes ownership of the recorder; device keeps a plain pointer to read its writes
        // and change its answer.
        auto owned = std::make_unique<WriteRecorder>();
        device = owned.get();
        hub.AddController(CTRL_DEVICE, std::move(owned));
        // loadText reports success in ok; every test needs the catalogue loaded.
        ASSERT_TRUE(catalog.loadText(kCatalogue).ok);
    }
    QString T(const char* key) const { return texts.GetText(key); }
};

// The texts of a combo box, in order.
QStringList Entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The texts in one column of a row's direct children.
QStringList RowTexts(const QTreeWidgetItem* parent, int column)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(column);
    return out;
}

// Answers the next modal dialog (the payload editor) once it is open.
void WithPayloadEditor(const std::function<void(CPayloadDlg&)>& act)
{
    // A zero timer fires from inside the modal dialog's own event loop once the call that opens it
    // has started; a failing ASSERT here returns from the lambda only.
    QTimer::singleShot(0, [act] {
        auto* editor = qobject_cast<CPayloadDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        act(*editor);
    });
}

TEST_F(FrameToolsTest, GeneratorListsTheFramesTheFiltersLetThrough)
{
    CFramesGenerator dialog(ui, catalog);
    // With every box at its first entry only Ping and Levels are listed, numbered from 1 with the
    // frame code in hex, and the first is selected.
    EXPECT_EQ(Entries(dialog.FrameBox()), (QStringList { "1. Ping - 0x0A", "2. Levels - 0x0B" }));
    EXPECT_EQ(dialog.FrameBox()->currentIndex(), 0);

    struct Case {
        int protocol, flag, mode, direction;
        const char* filter;
        QStringList names;
    };
    const QString response = T("frm_response");
    // Each case sets the protocol, flag, mode and direction boxes by position; response frames
    // carry the frm_response text after their name. The filter " 0X0B " still matches Levels, so
    // spaces and letter case do not matter.
    const Case cases[] = {
        { 0, 0, 1, 0, "", { "1. Ping - 0x0A", "2. Mode" + response + " - 0x0C", "3. ModeB" + response + " - 0x0C" } },
        { 0, 0, 1, 1, "", { "1. Ping - 0x0A" } },
        { 0, 0, 1, 2, "", { "1. Mode" + response + " - 0x0C", "2. ModeB" + response + " - 0x0C" } },
        { 0, 0, 0, 0, " 0X0B ", { "1. Levels - 0x0B" } }, // numbering restarts
        { 1, 0, 0, 0, "", { "1. Ping - 0x0A" } },
        { 4, 2, 0, 0, "", { "1. LoRaPing - 0x0D" } },
        { 4, 0, 0, 0, "", {} },
    };
    for (const Case& c : cases) {
        dialog.FilterEdit()->setText(QString::fromLatin1(c.filter));
        dialog.ProtocolBox()->setCurrentIndex(c.protocol);
        dialog.FlagBox()->setCurrentIndex(c.flag);
        dialog.ModeBox()->setCurrentIndex(c.mode);
        dialog.DirectionBox()->setCurrentIndex(c.direction);
        EXPECT_EQ(Entries(dialog.FrameBox()), c.names) << c.protocol << c.flag << c.mode << c.direction << c.filter;
        // When nothing passes, no category is shown, the generated text is empty and the count
        // reads "0 bytes".
        if (c.names.isEmpty()) {
            EXPECT_EQ(dialog.Category(), nullptr);
            EXPECT_EQ(dialog.GeneratedText()->toPlainText(), QString());
            EXPECT_EQ(dialog.ByteCount()->text(), QStringLiteral("0 bytes"));
        }
    }
}

TEST_F(FrameToolsTest, GeneratorRecalculatesAfterEveryEditAndSends)
{
    CFramesGenerator dialog(ui, catalog);
    // show is needed because cell editors open only in a visible grid.
    dialog.show(); // editors open in a visible grid
    QTreeWidgetItem* ping = dialog.Category();
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->text(0), QStringLiteral("Ping [QorMesh,SwiftBee] [%1]").arg(T("frm_forever")));
    EXPECT_EQ(RowTexts(ping, 0), (QStringList { "Head", T("FrameCode"), "Len", "Name", "Payload", "Sum" }));
    // The starting Ping: Len 00 for an empty payload, Name "AB" padded to four bytes with zeros,
    // and Sum F4, the low byte of AB+BC+0A+00+41+42 = 0x1F4.
    EXPECT_EQ(dialog.GeneratedText()->toPlainText(), QStringLiteral("AB BC 0A 00 41 42 00 00 F4"));
    EXPECT_EQ(dialog.ByteCount()->text(), QStringLiteral("9 bytes"));

    // A payload of five bytes through its editor: the length and the sum follow at once.
    CFrameProperty* grid = dialog.Grid();
    // The editor is answered from inside its modal loop; OpenPayload below returns only after OK
    // is clicked.
    WithPayloadEditor([](CPayloadDlg& editor) {
        EXPECT_TRUE(editor.OkButton()->isEnabled());
        editor.HexBox()->setPlainText(QStringLiteral("01 02 03 04 05"));
        editor.OkButton()->click();
    });
    grid->OpenPayload(ping->child(4));
    // Len becomes 05 and Sum 08: 0x1F4 plus 05 plus 01+02+03+04+05 gives 0x208.
    EXPECT_EQ(dialog.GeneratedText()->toPlainText(), QStringLiteral("AB BC 0A 05 41 42 00 00 01 02 03 04 05 08"));
    EXPECT_EQ(dialog.ByteCount()->text(), QStringLiteral("14 bytes"));
    EXPECT_EQ(ping->child(2)->text(1), QStringLiteral("05"));
    EXPECT_EQ(ping->child(5)->text(1), QStringLiteral("08"));

    // The text field's editor; a text longer than the field is refused and put back.
    QTreeWidget* tree = grid->Tree();
    // Choosing column 1 of the Name row opens a line editor in the cell.
    tree->setCurrentItem(ping->child(3), 1);
    auto* line = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("TOOLONG"));
    // Moving to another row commits the edit; "TOOLONG" has seven characters for a four-byte
    // field, so "AB" stays and an error naming the field is shown.
    tree->setCurrentItem(ping->child(1), 1); // leaving the row commits it
    EXPECT_EQ(ping->child(3)->text(1), QStringLiteral("AB"));
    EXPECT_TRUE(dialog.ErrorLine()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.ErrorLine()->text().startsWith(QStringLiteral("Name")))
        << dialog.ErrorLine()->text().toStdString();
    // Setting the cell text directly also takes effect and hides the error; "WXYZ" fills all four
    // bytes.
    ping->child(3)->setText(1, QStringLiteral("WXYZ"));
    EXPECT_FALSE(dialog.ErrorLine()->isVisibleTo(&dialog));
    const QString bytes = dialog.GeneratedText()->toPlainText();
    EXPECT_TRUE(bytes.startsWith(QStringLiteral("AB BC 0A 05 57 58 59 5A 01"))) << bytes.toStdString();

    dialog.SendButton()->click();
    // The recorder got exactly the bytes shown, and Copy puts the same text on the clipboard.
    ASSERT_EQ(device->Writes().size(), 1u);
    EXPECT_EQ(FormatHexBytes(device->Writes()[0]), bytes);
    dialog.CopyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), bytes);

    // With the write answered 0, sending shows the send-failed tip as a box.
    device->ok = 0; // no module
    dialog.SendButton()->click();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_data_send_failed") });
}

TEST_F(FrameToolsTest, GeneratorRepeatsGroupsAndLimitsRanges)
{
    CFramesGenerator dialog(ui, catalog);
    dialog.show();
    dialog.FrameBox()->setCurrentIndex(1);
    // Index 1 is Levels; path {2} is its Count row, whose repetitions of Addr and Level are its
    // children.
    QTreeWidgetItem* count = dialog.Grid()->FindField(dialog.Category(), { 2 });
    ASSERT_NE(count, nullptr);
    // Count 02 repeats the template pair twice, so Count is followed by 00 01 05 twice.
    EXPECT_EQ(RowTexts(count, 1), (QStringList { "00 01", "05", "00 01", "05" }));
    EXPECT_EQ(dialog.GeneratedText()->toPlainText(), QStringLiteral("AB BC 0B 02 00 01 05 00 01 05"));

    // The masked editor: a position left empty reads as 0.
    QTreeWidget* tree = dialog.Grid()->Tree();
    tree->setCurrentItem(count->child(0), 1);
    auto* line = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
    ASSERT_NE(line, nullptr);
    // The address editor has an input mask; after clearing it, typing "7" leaves the other
    // positions empty, which read as 0.
    EXPECT_FALSE(line->inputMask().isEmpty());
    line->clear();
    QTest::keyClicks(line, QStringLiteral("7"));
    // Selecting the Count row commits the edit, giving "70 00".
    tree->setCurrentItem(count, 0);
    EXPECT_EQ(count->child(0)->text(1), QStringLiteral("70 00"));

    // Level is held to 1..100 by the Restraint: 00 rises to 01, FF falls to 64 (100), 2A stays.
    const std::pair<const char*, const char*> levels[] = { { "00", "01" }, { "FF", "64" }, { "2A", "2A" } };
    for (const auto& [typed, shown] : levels) {
        count->child(1)->setText(1, QString::fromLatin1(typed));
        EXPECT_EQ(count->child(1)->text(1), QString::fromLatin1(shown)) << typed;
    }
    // Lowering Count to 01 keeps the first repetition with its edited values; 00 removes every
    // child and the frame shrinks to its four fixed bytes.
    count->setText(1, QStringLiteral("01"));
    EXPECT_EQ(RowTexts(count, 1), (QStringList { "70 00", "2A" })); // the first repetition keeps its values
    count->setText(1, QStringLiteral("00"));
    EXPECT_EQ(count->childCount(), 0);
    EXPECT_EQ(dialog.GeneratedText()->toPlainText(), QStringLiteral("AB BC 0B 00"));
    EXPECT_EQ(dialog.ByteCount()->text(), QStringLiteral("4 bytes"));
}

TEST_F(FrameToolsTest, InterpreterShowsEveryFrameAndTheUnknownBytes)
{
    CFramesInterpreterDlg dialog(ui, catalog);
    QTreeWidget* tree = dialog.Grid()->Tree();
    EXPECT_EQ(dialog.StatusLine()->text(), T("tip_input_data"));

    // A Ping, a stray byte, a Levels with one pair, over two lines.
    dialog.Input()->setPlainText(QStringLiteral("AB BC 0A 02 41 42 00 00 11 22 33\nFF AB BC 0B 01 00 07 09"));
    // The status counts the two frames, not the unknown byte, while the tree has three rows.
    EXPECT_EQ(dialog.StatusLine()->text(), T("tip_interpret_cnt").replace(QStringLiteral("%d"), QStringLiteral("2")));
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* ping = tree->topLevelItem(0);
    EXPECT_TRUE(ping->text(0).startsWith(QStringLiteral("Ping ")));
    EXPECT_EQ(RowTexts(ping, 1), (QStringList { "AB BC", "0A", "02", "AB", "11 22", "33" }));
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("FF"));
    // FF is the twelfth byte, after the eleven of the Ping, and its row shows that 1-based
    // position.
    EXPECT_TRUE(tree->topLevelItem(1)->text(0).contains(QStringLiteral("12"))) << "1-based position";
    QTreeWidgetItem* count = dialog.Grid()->FindField(tree->topLevelItem(2), { 2 });
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(RowTexts(count, 1), (QStringList { "00 07", "09" }));
    // Rows in the interpreter are not editable, plain fields and repeated ones alike.
    for (QTreeWidgetItem* row : { ping->child(3), count->child(0) })
        EXPECT_FALSE(row->flags() & Qt::ItemIsEditable);

    // The payload opens read-only.
    WithPayloadEditor([](CPayloadDlg& editor) {
        EXPECT_FALSE(editor.OkButton()->isEnabled());
        EXPECT_EQ(editor.HexBox()->toPlainText(), QStringLiteral("11 22"));
        editor.reject();
    });
    dialog.Grid()->OpenPayload(ping->child(4));
    EXPECT_EQ(ping->child(4)->text(1), QStringLiteral("11 22"));

    // Two readings of the same bytes: one heading, both under it.
    dialog.Input()->setPlainText(QStringLiteral("AB BC 0C 01"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* heading = tree->topLevelItem(0);
    EXPECT_EQ(heading->childCount(), 2);
    EXPECT_TRUE(heading->isExpanded());
    EXPECT_EQ(heading->child(0)->child(2)->text(1), QStringLiteral("01 : On"));
    EXPECT_EQ(heading->child(1)->child(2)->text(1), QStringLiteral("01"));
    // Collapse closes the heading; Expand opens the readings under it as well.
    dialog.CollapseButton()->click();
    EXPECT_FALSE(heading->isExpanded());
    dialog.ExpandButton()->click();
    EXPECT_TRUE(heading->child(1)->isExpanded());

    // Empty input asks for data, "0102" gives a format error, and FF FE matches no frame; the tree
    // is checked empty only for the first two.
    const std::pair<const char*, const char*> statuses[]
        = { { "", "tip_input_data" }, { "0102", "tip_data_format_error" }, { "FF FE", "tip_interpret_failed" } };
    for (const auto& [input, key] : statuses) {
        dialog.Input()->setPlainText(QString::fromLatin1(input));
        EXPECT_EQ(dialog.StatusLine()->text(), T(key)) << input;
        if (QByteArray(key) != "tip_interpret_failed") {
            EXPECT_EQ(tree->topLevelItemCount(), 0) << input;
        }
    }
}

TEST_F(FrameToolsTest, PayloadEditorTakesTheCurrentTab)
{
    // FormatBytesEditText upper-cases, drops characters that are not hex digits and groups by two
    // with a space after each full pair, e.g. "x1 2y-3" keeps 1, 2, 3 as "12 3".
    const std::pair<const char*, const char*> formats[]
        = { { "a1b2", "A1 B2 " }, { "A1B", "A1 B" }, { "x1 2y-3", "12 3" }, { "", "" } };
    for (const auto& [typed, shown] : formats)
        EXPECT_EQ(FormatBytesEditText(QString::fromLatin1(typed)), QString::fromLatin1(shown)) << typed;

    // Four bytes open as hex; the text tab is expected to show only the bytes before the zero.
    CPayloadDlg editor({}, { 0x41, 0x42, 0x00, 0x43 }, false);
    EXPECT_EQ(editor.HexBox()->toPlainText(), QStringLiteral("41 42 00 43"));
    EXPECT_EQ(editor.TextBox()->toPlainText(), QStringLiteral("AB"));
    // Text set directly bypasses the key handling, so "A1 ZZ" is not cleaned and the payload reads
    // as empty.
    editor.HexBox()->setPlainText(QStringLiteral("A1 ZZ")); // not typed: no key rules
    EXPECT_TRUE(editor.Payload().empty());
    editor.HexBox()->clear();
    // Typed keys are filtered: g is dropped, pairs are spaced, and the cursor ends after the last
    // space at 6.
    QTest::keyClicks(editor.HexBox(), QStringLiteral("a1gb2"));
    EXPECT_EQ(editor.HexBox()->toPlainText(), QStringLiteral("A1 B2 "));
    EXPECT_EQ(editor.HexBox()->textCursor().position(), 6);
    EXPECT_EQ(editor.Payload(), (std::vector<uint8_t> { 0xA1, 0xB2 }));
    // On the text tab the payload is the text's bytes, the space included.
    editor.Tabs()->setCurrentIndex(1);
    editor.TextBox()->setPlainText(QStringLiteral("a b"));
    EXPECT_EQ(editor.Payload(), (std::vector<uint8_t> { 0x61, 0x20, 0x62 }));
}

TEST_F(FrameToolsTest, TrafficDecoderFollowsDirectionAndProtocol)
{
    frames::TrafficDecoder decoder(catalog);
    const frames::TextLookup tr;
    const uint8_t mode[] = { 0xAB, 0xBC, 0x0C, 0x01 };
    // A reply split over two blocks gives its line once, when it is complete.
    EXPECT_TRUE(decoder.feed(mode, 2, true, tr).isEmpty());
    const QStringList lines = decoder.feed(mode + 2, 2, true, tr);
    EXPECT_EQ(lines,
        (QStringList { "  \u21B3 Mode: Head = AB BC, FrameCode = 0C, Mode = 01 : On",
            "  \u21B3 ModeB: Head = AB BC, FrameCode = 0C, Raw = 01" }));
    // Sent bytes are not matched against response frames, so the same Mode sent gives no line.
    EXPECT_TRUE(decoder.feed(mode, 4, false, tr).isEmpty()) << "replies are not read in what is sent";

    // Levels with Count 01 needs seven bytes; with six the decoder keeps all of them waiting.
    const uint8_t levels[] = { 0xAB, 0xBC, 0x0B, 0x01, 0x00, 0x07 }; // one byte short
    EXPECT_TRUE(decoder.feed(levels, sizeof levels, false, tr).isEmpty());
    EXPECT_EQ(decoder.pending(), sizeof levels);
    // Switching protocols drops the pending bytes; under LoRa the QorMesh Mode reply is no longer
    // read, while the one-byte LoRaPing gives one line.
    decoder.setProtocols(frames::PROTO_LORA); // another module: nothing waits from the last one
    EXPECT_EQ(decoder.pending(), 0u);
    EXPECT_TRUE(decoder.feed(mode, 4, true, tr).isEmpty());
    const uint8_t lora[] = { 0x0D };
    EXPECT_EQ(decoder.feed(lora, 1, false, tr).size(), 1);
}

} // namespace
