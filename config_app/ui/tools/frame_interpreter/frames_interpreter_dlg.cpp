/*
 * Builds the interpreter dialog, with the input box above a read-only frame grid in a vertical
 * splitter. Every text change runs Interpret, which clears the grid, decodes the whole input with
 * interpretText, shows the status text and adds grid entries segment by segment. The collapse and
 * expand buttons act straight on the grid.
 */
#include "ui/tools/frame_interpreter/frames_interpreter_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "foundation/config_document.h"
#include "foundation/hex_bytes.h"
#include "foundation/text_format.h"
#include "models/frames/frame_decoder.h"
#include "ui/shell/ui_context.h"
#include "ui/widgets/frame_property.h"

CFramesInterpreterDlg::CFramesInterpreterDlg(CUiContext& ui, const frames::FrameCatalog& catalog, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_catalog(catalog)
    , m_tr(frames::documentTexts(ui.texts))
    , m_input(new QPlainTextEdit(this))
    , m_status(new QLabel(this))
    , m_grid(new CFrameProperty(catalog, m_tr, true, this))
    , m_collapse(new QPushButton(ui.text("btn_minimize"), this))
    , m_expand(new QPushButton(ui.text("btn_expand"), this))
{
    setWindowTitle(m_ui.text("menu_frames_interpreter"));
    setSizeGripEnabled(true);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setText(m_ui.text("tip_input_data"));
    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(new QLabel(m_ui.text("tip_interpreter_input"), top));
    topLayout->addWidget(m_input, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_collapse);
    buttons->addWidget(m_expand);
    topLayout->addLayout(buttons);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(m_grid);
    // The grid (widget 1) gets three times the stretch of the input area.
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    // Nothing is decoded until the first change, so tip_input_data stays as the status until then.
    connect(m_input, &QPlainTextEdit::textChanged, this, &CFramesInterpreterDlg::Interpret);
    connect(m_collapse, &QPushButton::clicked, m_grid, &CFrameProperty::CollapseAll);
    connect(m_expand, &QPushButton::clicked, m_grid, &CFrameProperty::ExpandAll);
    resize(640, 620);
}

void CFramesInterpreterDlg::Interpret()
{
    m_grid->Clear();
    const frames::Interpretation result = frames::interpretText(m_catalog, m_input->toPlainText());
    m_status->setText(frames::statusText(result, m_tr));
    int shown = 0;
    for (const frames::DecodeSegment& segment : result.report.segments) {
        // The count grows before the comparison, so exactly kMaxShownSegments segments are shown.
        // With 2500 segments, the 2001st turns the count into 2001 and the heading reports 2500 -
        // 2000 = 500 left.
        if (++shown > kMaxShownSegments) {
            const auto left = static_cast<qsizetype>(result.report.segments.size()) - kMaxShownSegments;
            m_grid->AddHeading(FormatText(m_ui.text("tip_interpret_not_shown"), { QString::number(left) }));
            break;
        }
        if (segment.unknown()) {
            // The offset is shown counting from 1: a segment at offset 0 with length 3 reads "1"
            // and "3".
            const QString title = FormatText(m_ui.text("tip_unknown_bytes"),
                { QString::number(segment.offset + 1), QString::number(segment.length) });
            m_grid->AddHeading(title, FormatHexBytes(result.bytes.data() + segment.offset, segment.length));
            continue;
        }
        QTreeWidgetItem* parent
            = segment.matches.size() > 1 ? m_grid->AddHeading(frames::headingText(segment, m_tr)) : nullptr;
        for (const frames::FrameMatch& match : segment.matches)
            m_grid->AddFrame(m_catalog.frames()[static_cast<size_t>(match.frameIndex)], match.fields, parent);
    }
}
