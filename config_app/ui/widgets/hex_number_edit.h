#pragma once

#include <QLineEdit>

// An edit box for a hex number of a fixed number of bytes: "0x" and up to two
// digits per byte; other characters are not taken.
class CHexNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHexNumberEdit(int bytes, QWidget* parent = nullptr);
};
