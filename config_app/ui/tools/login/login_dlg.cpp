/*
 * Runs the password prompt. Login checks the input, broadcasts MSG_LOGIN, and accepts the dialog
 * only when the broadcast reports success. Errors go to a red label and the dialog stays open for
 * another try.
 */
#include "ui/tools/login/login_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "ui/shell/ui_context.h"

CLoginDlg::CLoginDlg(const CUiContext& ui, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
{
    setWindowTitle(ui.text("device_login"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(ui.text("title_password"), this), 0, 0);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password, 0, 1);
    auto* login = new QPushButton(ui.text("login"), this);
    login->setDefault(true);
    layout->addWidget(login, 0, 2);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    layout->addWidget(m_message, 1, 0, 1, 3);
    connect(login, &QPushButton::clicked, this, &CLoginDlg::Login);
}

void CLoginDlg::Login()
{
    // Resetting first means each attempt reports only its own outcome.
    m_loggedIn = 0;
    m_message->clear();
    // The text is trimmed, so a password of only spaces counts as empty and is not sent.
    QString password = m_password->text().trimmed();
    if (password.isEmpty()) {
        m_message->setText(m_ui.text("tip_input_password"));
        return;
    }
    int ok = 0;
    m_ui.hub.Broadcast<MSG_LOGIN>(password, ok);
    if (!ok) {
        m_message->setText(m_ui.text("tip_login_failed"));
        return;
    }
    // This is set before accept, so LoggedIn reads 1 once exec returns.
    m_loggedIn = 1;
    accept();
}
