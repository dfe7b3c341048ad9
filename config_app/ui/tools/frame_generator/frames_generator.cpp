/*
 * Builds the frame generator dialog. The four filter combos and the filter edit feed currentFilter
 * into listFrames, and RebuildList fills the frame box from the result. SelectFrame then makes a
 * FrameEditor for the chosen catalogue frame and adds its fields to the grid. Grid edits come back
 * through onValueEdited, are set on the editor, and the grid and hex output are refreshed from the
 * editor's fields. m_category ties the grid's rows to the current editor, and copy and send use
 * the text shown in the output box.
 */
#include "ui/tools/frame_generator/frames_generator.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "foundation/text_format.h"
#include "hub/message_hub.h"
#include "models/terminal/terminal_sender.h"
#include "ui/shell/ui_context.h"

using frames::FrameEditor;
using frames::FrameListFilter;

namespace {

// translated picks between looking the text up in the texts and showing it as a Latin-1 name;
// value becomes the item's data, which currentFilter reads back.
struct ComboEntry {
    const char* text; // a language key, or a name shown as it stands
    int value;
    bool translated;
};

// Protocol names are shown untranslated; currentFilter casts their values to uint32_t.
const ComboEntry kProtocols[] = { { "QorMesh", frames::PROTO_QORMESH, false },
    { "SwiftBee", frames::PROTO_SWIFTBEE, false }, { "DozeBee", frames::PROTO_DOZEBEE, false },
    { "QorNet", frames::PROTO_QORNET, false }, { "LoRa", frames::PROTO_LORA, false } };
const ComboEntry kFlags[] = { { "frm_forever", frames::FT_FOREVER, true },
    { "frm_temporary", frames::FT_TEMPORARY, true }, { "frm_special", frames::FT_SPECIAL, true } };
const ComboEntry kModes[] = { { "dev_addr", frames::ADDR_SHORT, true }, { "MyMAC", frames::ADDR_LONG, true } };
const ComboEntry kDirections[] = { { "All", FrameListFilter::All, true }, { "send", FrameListFilter::Send, true },
    { "response", FrameListFilter::Response, true } };

// Why a value was refused, by the model's reason: a format with the field's name
// and its length in bytes.
const char* RefusalKey(FrameEditor::Error error)
{
    // Any reason not listed here falls to the generic message key.
    switch (error) {
    case FrameEditor::Error::WrongLength: return "tip_frame_value_length";
    case FrameEditor::Error::TooLong: return "tip_frame_value_too_long";
    case FrameEditor::Error::NotAnOption: return "tip_frame_value_option";
    case FrameEditor::Error::TooLarge: return "tip_frame_value_too_large";
    default: return "tip_frame_value_bad";
    }
}

// N is deduced from the array, so every entry becomes an item in table order, and the first entry
// is the one shown first.
template <size_t N> QComboBox* MakeCombo(const ComboEntry (&entries)[N], const CUiContext& ui, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const ComboEntry& e : entries)
        box->addItem(e.translated ? ui.texts.GetText(e.text) : QString::fromLatin1(e.text), e.value);
    return box;
}

} // namespace

CFramesGenerator::CFramesGenerator(CUiContext& ui, const frames::FrameCatalog& catalog, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_catalog(catalog)
    , m_tr(frames::documentTexts(ui.texts))
{
    setWindowTitle(m_ui.text("menu_frames_generator"));
    setSizeGripEnabled(true);
    m_grid = new CFrameProperty(m_catalog, m_tr, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFilters());
    layout->addWidget(m_grid, 1);
    layout->addWidget(buildOutput());
    connect(m_grid, &CFrameProperty::valueEdited, this, &CFramesGenerator::onValueEdited);
    resize(640, 620);
    // Runs last because it reads every filter widget and fills the grid; the combos' own signals
    // were connected only after MakeCombo filled them, so construction triggers no earlier
    // rebuild.
    RebuildList();
}

CFramesGenerator::~CFramesGenerator() = default;

QWidget* CFramesGenerator::buildFilters()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    m_protocol = MakeCombo(kProtocols, m_ui, box);
    m_flag = MakeCombo(kFlags, m_ui, box);
    m_mode = MakeCombo(kModes, m_ui, box);
    m_direction = MakeCombo(kDirections, m_ui, box);
    m_filter = new QLineEdit(box);
    m_frames = new QComboBox(box);
    const std::pair<const char*, QWidget*> rows[]
        = { { "title_frame_protocol", m_protocol }, { "title_frame_flag", m_flag }, { "title_frame_mode", m_mode },
              { "title_frame_direct", m_direction }, { "title_filter", m_filter } };
    // Five rows, two per grid row: i=0 goes to row 0, columns 0/1; i=1 to row 0, columns 2/3; i=4
    // to row 2, columns 0/1. The frame box then spans row 3 across columns 1 to 3.
    int i = 0;
    for (const auto& [key, widget] : rows) {
        grid->addWidget(new QLabel(m_ui.texts.GetText(key), box), i / 2, (i % 2) * 2);
        grid->addWidget(widget, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    grid->addWidget(new QLabel(m_ui.text("title_frame_name"), box), 3, 0);
    grid->addWidget(m_frames, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    for (QComboBox* combo : { m_protocol, m_flag, m_mode, m_direction })
        connect(combo, &QComboBox::currentIndexChanged, this, &CFramesGenerator::RebuildList);
    connect(m_filter, &QLineEdit::textChanged, this, &CFramesGenerator::RebuildList);
    // Picking a frame redraws the grid only; the list stays as it is.
    connect(m_frames, &QComboBox::currentIndexChanged, this, &CFramesGenerator::SelectFrame);
    return box;
}

QWidget* CFramesGenerator::buildOutput()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_error = new QLabel(box);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->setWordWrap(true);
    m_error->hide();
    m_generated = new QPlainTextEdit(box);
    m_generated->setReadOnly(true);
    // Room for four lines of text plus 10 pixels.
    m_generated->setFixedHeight(m_generated->fontMetrics().lineSpacing() * 4 + 10);
    m_count = new QLabel(box);
    m_copy = new QPushButton(m_ui.text("menu_copy"), box);
    m_send = new QPushButton(m_ui.text("send"), box);
    auto* close = new QPushButton(m_ui.text("close"), box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_count, 1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_send);
    buttons->addWidget(close);
    layout->addWidget(m_error);
    layout->addWidget(new QLabel(m_ui.text("title_generated_frame_data"), box));
    layout->addWidget(m_generated);
    layout->addLayout(buttons);
    connect(m_copy, &QPushButton::clicked, this, &CFramesGenerator::CopyFrame);
    connect(m_send, &QPushButton::clicked, this, &CFramesGenerator::Send);
    // Hides instead of closing, so the editor and its values are there when the dialog is shown
    // again.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    return box;
}

FrameListFilter CFramesGenerator::currentFilter() const
{
    FrameListFilter filter;
    // MakeCombo stored each value as int item data, and these casts turn it back into the filter's
    // types.
    filter.protocol = static_cast<uint32_t>(m_protocol->currentData().toInt());
    filter.type = static_cast<frames::FrameType>(m_flag->currentData().toInt());
    filter.addrMode = static_cast<frames::AddrMode>(m_mode->currentData().toInt());
    filter.direction = static_cast<FrameListFilter::Direction>(m_direction->currentData().toInt());
    filter.text = m_filter->text();
    return filter;
}

void CFramesGenerator::RebuildList()
{
    // m_listed keeps the frames in box order, so a box index is also an m_listed index; each
    // item's data is the frame's catalogue index.
    m_listed = frames::listFrames(m_catalog, currentFilter(), m_tr);
    {
        // Blocked while clearing and refilling so that SelectFrame isn't run for every passing
        // index; it runs once afterwards for the index the box ends on, -1 when nothing passed the
        // filters.
        const QSignalBlocker quiet(m_frames);
        m_frames->clear();
        for (const frames::ListedFrame& listed : m_listed)
            m_frames->addItem(listed.entry, listed.index);
    }
    SelectFrame(m_frames->currentIndex());
}

void CFramesGenerator::SelectFrame(int index)
{
    // State is cleared first, so an index out of range (-1 for an empty list) leaves no editor, an
    // empty grid and "0 bytes".
    m_grid->Clear();
    m_category = nullptr;
    m_editor.reset();
    m_error->hide();
    if (index >= 0 && index < static_cast<int>(m_listed.size())) {
        const frames::FrameDef& frame
            = m_catalog.frames()[static_cast<size_t>(m_listed[static_cast<size_t>(index)].index)];
        m_editor = std::make_unique<FrameEditor>(m_catalog, frame);
        // The category item returned here lets onValueEdited ignore edits coming from rows of a
        // frame that is no longer selected.
        m_category = m_grid->AddFrame(frame, m_editor->fields());
        // A frame whose editor reports a build error still shows its fields, with the error line
        // above the output.
        if (!m_editor->buildError().isEmpty()) {
            m_error->setText(m_editor->buildError());
            m_error->show();
        }
    }
    showBytes();
}

void CFramesGenerator::onValueEdited(QTreeWidgetItem* category, const CFrameProperty::Path& path, const QString& text)
{
    if (!m_editor || category != m_category)
        return;
    const FrameEditor::SetResult result = m_editor->setText(path, text, m_tr);
    if (result.ok()) {
        m_error->hide();
    } else {
        const frames::FieldNode* node = m_editor->node(path);
        // For a path without a node, an empty name and length 0 fill the format.
        const QString name = node ? frames::displayName(node->item.name, m_tr) : QString();
        const int length = node ? node->item.valueLen : 0;
        // For example, a WrongLength refusal on a field with valueLen 2 shows the length message
        // filled with the field's display name and "2".
        m_error->setText(FormatText(m_ui.texts.GetText(RefusalKey(result.error)), { name, QString::number(length) }));
        m_error->show();
    }
    // A refused value goes back to the model's; calculated fields show their new values.
    m_grid->UpdateFrame(m_category, m_editor->fields());
    showBytes();
}

void CFramesGenerator::showBytes()
{
    // Without an editor the output is empty and the count reads "0 bytes".
    m_generated->setPlainText(m_editor ? m_editor->hexText() : QString());
    m_count->setText(m_editor ? m_editor->byteCountText() : QStringLiteral("0 bytes"));
}

bool CFramesGenerator::CopyFrame()
{
    QClipboard* clipboard = QApplication::clipboard();
    // Without a clipboard a warning box is shown and nothing is copied.
    if (clipboard == nullptr) {
        m_ui.messenger.ShowMessage(QStringLiteral("Fail to copy frame to clipboard!"), {}, MessageIcon::Warning);
        return false;
    }
    clipboard->setText(m_generated->toPlainText());
    return true;
}

bool CFramesGenerator::Send()
{
    const QString text = m_generated->toPlainText();
    // Whitespace-only output returns false without any box.
    if (text.trimmed().isEmpty())
        return false; // no frame: nothing to send
    // A sender is made for each send from the context's hub, texts and messenger, and its result
    // is returned.
    CTerminalSender sender(m_ui.hub, m_ui.texts, m_ui.messenger);
    return sender.SendHexText(text);
}
