#pragma once

#include <QDialog>

struct CUiContext;
class QLabel;
class QLineEdit;

// Asks for the module password before a write to a protected module. It closes
// with OK only after the device controller has logged in with it; closing it
// any other way leaves LoggedIn() at 0.
class CLoginDlg : public QDialog {
    Q_OBJECT
public:
    CLoginDlg(const CUiContext& ui, QWidget* parent = nullptr);

    int LoggedIn() const { return m_loggedIn; }
    // The login button: an empty password is refused here, anything else is
    // tried on the module, trimmed.
    void Login();

    QLineEdit* PasswordBox() const { return m_password; }
    QLabel* MessageLine() const { return m_message; }

private:
    const CUiContext& m_ui;
    QLineEdit* m_password;
    QLabel* m_message;
    int m_loggedIn = 0;
};
