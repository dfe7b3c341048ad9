#pragma once

#include <QDialog>
#include <QPlainTextEdit>

#include <cstdint>
#include <vector>

#include "models/frames/frame_texts.h"

class QPushButton;
class QTabWidget;

// The hex digits of a text, upper case, in pairs each followed by one blank (an
// odd last digit stands alone): "a1b2" gives "A1 B2 ".
QString FormatBytesEditText(const QString& text);

// A box for hex bytes: only hex digits, editing and caret keys get in, and the
// text is laid out again in pairs after every typed or deleted character.
class CBytesEdit : public QPlainTextEdit {
public:
    explicit CBytesEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum Mode { None, Insert, Delete };
    void reformat();

    Mode m_mode = None;
    int m_length = 0; // of the text before the last change
    bool m_reformatting = false;
};

// The payload editor: the bytes as hex ("HEX") or as text ("ASCII"). The tab
// that is current when the editor closes gives the payload; the two boxes are
// not converted into each other. Read-only: OK is disabled.
class CPayloadDlg : public QDialog {
    Q_OBJECT
public:
    CPayloadDlg(
        const frames::TextLookup& tr, const std::vector<uint8_t>& bytes, bool readOnly, QWidget* parent = nullptr);

    // HEX: the hex bytes, nothing when a token is bad; ASCII: the text's bytes.
    std::vector<uint8_t> Payload() const;

    QTabWidget* Tabs() const { return m_tabs; }
    CBytesEdit* HexBox() const { return m_hex; }
    QPlainTextEdit* TextBox() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QTabWidget* m_tabs;
    CBytesEdit* m_hex;
    QPlainTextEdit* m_text;
    QPushButton* m_ok;
};
