#pragma once

#include <QLineEdit>

#include <cstdint>
#include <vector>

#include "topology/hex_address.h"

// A fixed-width hex address box: its text is always "0x" and 2n hex digits. The
// prefix cannot be edited, only hex digits go in, and leaving the box writes the
// value back zero-padded in lower case ("1a2" becomes "0x01a2").
class CHexEdit : public QLineEdit {
    Q_OBJECT
public:
    // n from 1 to 8 bytes; any other count gives 2.
    explicit CHexEdit(int byteCount = 2, QWidget* parent = nullptr);

    uint64_t Value() const { return m_field.value(text()); }
    // Most significant byte first.
    std::vector<uint8_t> Bytes() const { return m_field.bytes(text()); }
    // Writes the value zero-padded ("0x" and 2n digits).
    void SetValue(uint64_t value);
    // What leaving the box does (also run by focus-out).
    void Normalise();

signals:
    // Enter pressed inside the box.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool guardPrefix();
    void moveCaretOutOfPrefix();

    HexField m_field;
};
