/*
 * Provides a key-filtering hex box that rewrites its text in spaced upper-case pairs after each
 * change. It also provides the payload dialog, which fills a hex tab and a text tab from the same
 * bytes and reads back only the tab that is current.
 */
#include "ui/widgets/payload_dlg.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "foundation/hex_bytes.h"

QString FormatBytesEditText(const QString& text)
{
    QString out;
    int digits = 0;
    for (QChar c : text) {
        // Anything but a hex digit is dropped, separators included: "a1-b" gives "A1 B".
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            continue;
        out += c.toUpper();
        if (++digits % 2 == 0)
            out += QLatin1Char(' ');
    }
    return out;
}

CBytesEdit::CBytesEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { reformat(); });
}

void CBytesEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool hexLetter = key >= Qt::Key_A && key <= Qt::Key_F;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9; // keypad digits too
    if (event->modifiers() & Qt::AltModifier) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // After Backspace or Delete the caret stays where reformatting finds it, while hex digits and
    // V move it past added blanks. Ctrl and the arrows skip reformatting, and any other key, Enter
    // and Tab included, is swallowed.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        m_mode = Delete;
    else if (key == Qt::Key_Control || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
        || key == Qt::Key_Down)
        m_mode = None;
    else if (digit || hexLetter || key == Qt::Key_V)
        m_mode = Insert;
    else
        return; // nothing else gets into the box
    m_length = static_cast<int>(toPlainText().size());
    QPlainTextEdit::keyPressEvent(event);
}

void CBytesEdit::reformat()
{
    // setPlainText below fires textChanged again, and m_reformatting stops that nested call.
    if (m_reformatting || m_mode == None)
        return;
    const QString old = toPlainText();
    const QString formatted = FormatBytesEditText(old);
    if (formatted == old)
        return;
    int caret = textCursor().position();
    // Example: "A1B" with the caret at 3 becomes "A1 B", so the caret moves by one to 4 and stays
    // after the typed digit.
    if (m_mode == Insert)
        caret += static_cast<int>(formatted.size() - old.size());
    m_reformatting = true;
    setPlainText(formatted);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(caret, 0, static_cast<int>(formatted.size())));
    setTextCursor(cursor);
    m_reformatting = false;
}

CPayloadDlg::CPayloadDlg(
    const frames::TextLookup& tr, const std::vector<uint8_t>& bytes, bool readOnly, QWidget* parent)
    : QDialog(parent)
    , m_tabs(new QTabWidget(this))
    , m_hex(new CBytesEdit)
    , m_text(new QPlainTextEdit)
{
    const auto text = [&tr](const char* key) { return tr ? tr(QString::fromLatin1(key)) : QString::fromLatin1(key); };
    setWindowTitle(text("title_payload"));
    m_hex->setPlainText(FormatHexBytes(bytes));
    // The text tab shows the bytes up to the first zero byte, decoded as UTF-8.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    m_text->setPlainText(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin()));
    m_tabs->addTab(m_hex, QStringLiteral("HEX"));
    m_tabs->addTab(m_text, QStringLiteral("ASCII"));
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(text("btn_ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(text("btn_cancel"), QDialogButtonBox::RejectRole);
    m_ok->setEnabled(!readOnly);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(420, 260);
}

std::vector<uint8_t> CPayloadDlg::Payload() const
{
    // The text tab's bytes are its UTF-8 encoding, with no trailing zero.
    if (m_tabs->currentWidget() == m_text) {
        const QByteArray bytes = m_text->toPlainText().toUtf8();
        return { bytes.begin(), bytes.end() };
    }
    const QString hex = m_hex->toPlainText();
    HexParseResult parsed = ParseHexBytes(hex, static_cast<size_t>(hex.size()) + 1);
    return parsed.ok ? parsed.bytes : std::vector<uint8_t> {};
}
