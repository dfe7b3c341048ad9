#pragma once

#include <QDialog>

// A modal dialog that stays open while its work runs: Cancel, Escape and the
// close box all ask RefuseClose first.
class CGuardedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // True when the dialog must stay open; it tells the user why.
    virtual bool RefuseClose() = 0;
};
