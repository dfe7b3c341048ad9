/*
 * A terminal pane made of a read-only text view, an input line and option boxes, fed by hub events
 * for log lines, traffic batches and closing. Each traffic batch adds to three byte counters and
 * is formatted into the view. With decoding ticked, each record also goes into a TrafficDecoder,
 * whose pending bytes are flushed after a pause. All sending goes through one CTerminalSender,
 * whose input state syncInput keeps equal to the widgets. A CAutoSendThread calls SendOnce on a
 * period, and the command list, created on first use, shares the same sender.
 */
#include "ui/panes/terminal/output_dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/text_numbers.h"
#include "hub/events/terminal.h"
#include "hub/message_hub.h"
#include "models/frames/frame_list.h"
#include "models/frames/traffic_decoder.h"
#include "models/terminal/auto_send_thread.h"
#include "models/terminal/command_file.h"
#include "models/terminal/terminal_sender.h"
#include "models/terminal/terminal_text.h"
#include "ui/panes/terminal/command_dlg.h"
#include "ui/shell/ui_context.h"
#include "ui/widgets/menu_edit.h"

namespace {

// Longest wait, in milliseconds, for the auto-send thread to finish.
constexpr int kStopWaitMs = 10000;
// Pause, in milliseconds after the last record that left bytes pending, before the decoder is
// flushed.
constexpr int kDecodeIdleMs = 200;

} // namespace

COutputDlg::COutputDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_sender(std::make_unique<CTerminalSender>(ui.hub, ui.texts, ui.messenger))
{
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    // A log that only grows: no undo history of every line appended.
    m_view->setUndoRedoEnabled(false);
    // The word-wrap box starts unchecked, which matches NoWrap here.
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setFont(QFont(QStringLiteral("Monospace")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_view, 1);
    layout->addWidget(buildControls());

    // The thread runs on the hub's workers and calls SendOnce each period. Its second callback
    // runs off the UI thread when a send fails, so the tick is cleared through a queued call.
    m_autoSend = std::make_unique<CAutoSendThread>(
        ui.hub.Workers(), [this] { return m_sender->SendOnce(); },
        [this] {
            // A failed send ends the thread; the terminal clears its tick on the UI thread.
            QMetaObject::invokeMethod(
                this, [this] { m_autoSendBox->setChecked(false); }, Qt::QueuedConnection);
        });
    // Invalid hex input moves the focus back to the input line.
    m_sender->SetHexErrorHook([this] { m_input->setFocus(Qt::OtherFocusReason); });
    // Gives the sender its starting input state before any signal has fired.
    syncInput();
}

COutputDlg::~COutputDlg()
{
    // The thread's callbacks use m_sender and this, so the thread is stopped and waited for before
    // the members are destroyed.
    stopAutoSend();
}

QWidget* COutputDlg::buildControls()
{
    auto* box = new QWidget(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    m_input = new CMenuEdit(m_ui, box);
    // The line edit cuts any longer input at 1024 characters.
    m_input->setMaxLength(kInputLimit);
    m_send = new QPushButton(m_ui.text("btn_send"), box);
    m_clear = new QPushButton(m_ui.text("btn_clear"), box);
    m_commandButton = new QPushButton(m_ui.text("btn_command"), box);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(m_input, 1);
    inputRow->addWidget(m_send);
    inputRow->addWidget(m_clear);
    rows->addLayout(inputRow);

    m_wrap = new QCheckBox(m_ui.text("word_wrap"), box);
    m_autoSendBox = new QCheckBox(m_ui.text("auto_send"), box);
    // The period starts at 1000, in the unit named by the label after it; the field is wide enough
    // for seven zeros plus 12 pixels.
    m_period = new QLineEdit(QStringLiteral("1000"), box);
    m_period->setFixedWidth(m_period->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    m_hexShow = new QCheckBox(m_ui.text("hex_show"), box);
    // Hex display and hex sending both start ticked.
    m_hexShow->setChecked(true);
    m_hexSend = new QCheckBox(m_ui.text("hex_send"), box);
    m_hexSend->setChecked(true);
    m_newLine = new QCheckBox(m_ui.text("append_new_line"), box);
    m_decode = new QCheckBox(m_ui.text("frame_decode"), box);
    auto* optionRow = new QHBoxLayout;
    for (QWidget* w :
        std::initializer_list<QWidget*> { m_hexShow, m_hexSend, m_newLine, m_decode, m_wrap, m_autoSendBox, m_period })
        optionRow->addWidget(w);
    optionRow->addWidget(new QLabel(m_ui.text("auto_send_unit"), box));
    optionRow->addStretch(1);
    optionRow->addWidget(m_commandButton);
    rows->addLayout(optionRow);
    connectControls();
    return box;
}

void COutputDlg::connectControls()
{
    connect(m_send, &QPushButton::clicked, this, &COutputDlg::Send);
    connect(m_input, &QLineEdit::returnPressed, this, &COutputDlg::Send);
    connect(m_clear, &QPushButton::clicked, this, &COutputDlg::Clear);
    connect(m_wrap, &QCheckBox::toggled, this, &COutputDlg::SetWordWrap);
    connect(m_autoSendBox, &QCheckBox::toggled, this, &COutputDlg::SetAutoSend);
    // The period is read again on every edit and passed to the thread, even while it is running.
    connect(m_period, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_autoSend->SetPeriod(ParseDecimalLenient(text)); });
    connect(m_commandButton, &QPushButton::clicked, this, &COutputDlg::ShowCommandList);
    // The sender's three inputs are pushed to it whenever any one of them changes.
    connect(m_input, &QLineEdit::textChanged, this, &COutputDlg::syncInput);
    connect(m_hexSend, &QCheckBox::toggled, this, &COutputDlg::syncInput);
    connect(m_newLine, &QCheckBox::toggled, this, &COutputDlg::syncInput);
    connect(m_view, &QWidget::customContextMenuRequested, this, &COutputDlg::showViewMenu);
    m_decodeIdle = new QTimer(this);
    m_decodeIdle->setSingleShot(true);
    m_decodeIdle->setInterval(kDecodeIdleMs);
    // Flushes whatever the decoder still holds once no record has come for kDecodeIdleMs.
    connect(m_decodeIdle, &QTimer::timeout, this, [this] {
        if (m_decoder)
            appendDecoded(m_decoder->flush(frames::documentTexts(m_ui.texts)));
    });
    connect(m_decode, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking decoding drops the decoder with its pending bytes; a new one is built for the
        // next record while the box is ticked.
        if (!on)
            m_decoder.reset();
    });
}

void COutputDlg::syncInput()
{
    m_sender->SetInput({ m_input->text(), m_hexSend->isChecked(), m_newLine->isChecked() });
}

void COutputDlg::OnHubEvent(const HubEvent& event)
{
    if (const auto* log = event.As<MSG_LOG_TEXT>())
        AppendText(log->arg1);
    else if (const auto* traffic = event.As<MSG_RW_DATA>())
        onTraffic(traffic->arg1);
    else if (event.As<MSG_CLOSING>() != nullptr)
        onClosing();
}

void COutputDlg::onClosing()
{
    // Auto-send stops before the app closes, with a wait of up to kStopWaitMs.
    stopAutoSend();
    // Edits in a command list that is still open would otherwise be lost.
    if (m_commands != nullptr && m_commands->isVisible())
        m_commands->SaveAll();
}

void COutputDlg::onTraffic(const TrafficBatch& batch)
{
    // Dropped bytes go into m_notShown only; the counters signal carries just the sent and
    // received totals.
    m_sent += batch.sentBytes;
    m_received += batch.receivedBytes;
    m_notShown += batch.droppedBytes;
    emit m_ui.shell.countersChanged(FormatTrafficCounters(m_sent, m_received));
    // hexShow is read for each batch, so changing it affects only later batches.
    AppendText(FormatTrafficBatch(batch, m_hexShow->isChecked(), m_ui.texts));
    // Only what the terminal shows is decoded: skipped bytes would break frames anyway.
    for (const RwRecord& record : batch.records)
        decodeTraffic(record);
}

void COutputDlg::decodeTraffic(const RwRecord& record)
{
    if (!m_decode->isChecked())
        return;
    if (!m_decoder)
        m_decoder = std::make_unique<frames::TrafficDecoder>(frames::sharedFrameCatalog());
    // Protocols are set for each record from the current device kind and work type, so a change
    // takes effect without a new decoder.
    m_decoder->setProtocols(frames::protocolBitFor(m_ui.hub.GetDeviceKind(), m_ui.hub.GetWorkType()));
    appendDecoded(
        m_decoder->feed(record.bytes.data(), record.bytes.size(), record.received, frames::documentTexts(m_ui.texts)));
    // start() restarts a running timer, so the flush comes kDecodeIdleMs after the last record
    // that left bytes pending.
    if (m_decoder->pending() > 0)
        m_decodeIdle->start();
}

void COutputDlg::appendDecoded(const QStringList& lines)
{
    // An empty list adds nothing, and AppendText strips the \r from each separator again.
    if (!lines.isEmpty())
        AppendText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void COutputDlg::AppendText(const QString& text)
{
    // At the limit the whole view is emptied rather than trimmed, and the new text is then
    // appended in full, whatever its length.
    if (m_view->document()->characterCount() >= m_outputLimit)
        m_view->clear();
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    // Carriage returns are stripped, so "\r\n" line ends become single newlines.
    cursor.insertText(QString(text).remove(QLatin1Char('\r')));
    // Always scrolls to the end after appending.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

bool COutputDlg::Send()
{
    // Pushes the widget state once more before the single send, and returns SendOnce's result.
    syncInput();
    return m_sender->SendOnce();
}

void COutputDlg::Clear()
{
    m_view->clear();
    // The decoder, if there is one, is reset along with the view; then all three counters return
    // to zero and are signalled.
    if (m_decoder)
        m_decoder->reset();
    m_sent = 0;
    m_received = 0;
    m_notShown = 0;
    emit m_ui.shell.countersChanged(FormatTrafficCounters(m_sent, m_received));
}

void COutputDlg::SetWordWrap(bool wrap)
{
    m_view->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Rewrapping moves the scroll position, so the view is put back at the end.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

void COutputDlg::SetAutoSend(bool on)
{
    // Unticking only asks the thread to stop; it does not wait.
    if (!on) {
        m_autoSend->StopSending();
        return;
    }
    syncInput();
    // A previous run ends after its current send; wait for it, serving its deliveries.
    m_autoSend->Wait(kStopWaitMs, &m_ui.hub.Dispatcher());
    // A refused start unticks the box, which emits toggled(false) and comes back here to stop the
    // thread.
    if (!m_autoSend->StartSending(ParseDecimalLenient(m_period->text())))
        m_autoSendBox->setChecked(false);
}

void COutputDlg::stopAutoSend()
{
    m_autoSend->StopSending();
    // Unlike unticking, this waits, and the hub's dispatcher keeps being served meanwhile.
    m_autoSend->Wait(kStopWaitMs, &m_ui.hub.Dispatcher());
}

void COutputDlg::ShowCommandList()
{
    // Created only once. The store from SetCommandStore is moved in; when none was set, the
    // pointer is null and the dialog uses the program's own files. Reload runs only at creation.
    if (m_commands == nullptr) {
        m_commands = new CCommandDlg(m_ui, *m_sender, this, std::move(m_commandStore));
        m_commands->Reload();
    }
    // Each time the list is shown, the tab for the current device kind and work type is selected.
    m_commands->SelectProtocol(ProtocolNameFor(m_ui.hub.GetDeviceKind(), m_ui.hub.GetWorkType()));
    if (QWidget* main = window()) {
        const QRect area = main->frameGeometry();
        // Centres the dialog over the main window's frame.
        m_commands->move(area.center() - m_commands->rect().center());
    }
    m_commands->show();
    m_commands->raise();
}

void COutputDlg::SetCommandStore(std::unique_ptr<CCommandStore> store)
{
    // Has an effect only when set before the command list is first shown.
    m_commandStore = std::move(store);
}

void COutputDlg::showViewMenu(const QPoint& pos)
{
    QMenu menu(this);
    // Copy is enabled only when text is selected, and Select all only when the document has text.
    menu.addAction(m_ui.text("menu_copy"), m_view, &QPlainTextEdit::copy)
        ->setEnabled(m_view->textCursor().hasSelection());
    menu.addAction(m_ui.text("menu_sel_all"), m_view, &QPlainTextEdit::selectAll)
        ->setEnabled(!m_view->document()->isEmpty());
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}
