/*
 * Offers a none entry followed by the local IPv4 addresses and preselects the text accepted last
 * in this run. On accept it broadcasts the chosen address through the hub, or an empty string for
 * none.
 */
#include "ui/tools/gateway/bind_net_board_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "hub/events/gateway.h"
#include "hub/message_hub.h"
#include "ui/shell/ui_context.h"
#include "ui/widgets/local_addresses.h"

namespace {

QString& rememberedChoice() // UI thread only
{
    // Function-local static: it lives for the rest of the run and is shared by every dialog.
    static QString choice;
    return choice;
}

} // namespace

CBindNetBoardDlg::CBindNetBoardDlg(CUiContext& ui, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_addresses(new QComboBox(this))
{
    setWindowTitle(m_ui.text("bind_ip"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(m_ui.text("title_sel_bind_ip"), this));
    m_addresses->setObjectName(QStringLiteral("combo1487"));
    m_addresses->addItem(m_ui.text("bind_ip_none"));
    m_addresses->addItems(LocalIpv4Addresses());
    // When the remembered text isn't listed, findText gives -1 and max picks index 0, the none
    // entry.
    m_addresses->setCurrentIndex(std::max(0, m_addresses->findText(rememberedChoice())));
    layout->addWidget(m_addresses);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ui.text("btn_ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(m_ui.text("btn_cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBindNetBoardDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBindNetBoardDlg::reject);
    layout->addWidget(buttons);
}

void CBindNetBoardDlg::accept()
{
    // The shown text is remembered even for none, so reopening finds the none entry by its label.
    rememberedChoice() = m_addresses->currentText();
    // The gateway controller makes the library call: it is the one caller of LanSetup.
    const QString bind = m_addresses->currentIndex() > 0 ? m_addresses->currentText() : QString();
    m_ui.hub.Broadcast<MSG_NET_SET_BIND_IP>(bind);
    QDialog::accept();
}
