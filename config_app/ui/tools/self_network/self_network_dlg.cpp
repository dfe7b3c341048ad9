/*
 * Builds a mode combo and a master/slave choice. On Apply it broadcasts one ad-hoc request, reads
 * back the ok flag and result text that the receivers fill in, and shows the outcome in green or
 * red.
 */
#include "ui/tools/self_network/self_network_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "hub/events/network.h"
#include "hub/message_hub.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"

CSelfNetworkDlg::CSelfNetworkDlg(CUiContext& ui, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
{
    setWindowTitle(ui.text("title_network_cfg"));
    auto* grid = new QGridLayout(this);
    m_mode = new QComboBox(this);
    // Mode index 0 is off and 1 is on; a QorMesh module adds index 2 for smart, and the chosen
    // index goes straight into the request.
    m_mode->addItem(ui.text("disable_ad_hoc"));
    m_mode->addItem(ui.text("enable_ad_hoc"));
    m_typeLabel = new QLabel(ui.text("title_network_type"), this);
    m_master = new QRadioButton(ui.text("network_host"), this);
    m_slave = new QRadioButton(ui.text("network_slave"), this);
    m_master->setChecked(true);
    // A QorMesh module has a smart mode and no node type to choose.
    if (ui.hub.GetWorkType() == WORK_TYPE_QORMESH) {
        m_mode->addItem(ui.text("smart_ad_hoc"));
        // The type row is hidden, but master stays checked, so requests from a QorMesh module
        // still carry master.
        m_typeLabel->hide();
        m_master->hide();
        m_slave->hide();
    }
    m_mode->setCurrentIndex(0);
    auto* set = new QPushButton(ui.text("btn_setting"), this);
    m_status = new QLabel(this);
    grid->addWidget(new QLabel(ui.text("title_network_enable"), this), 0, 0);
    grid->addWidget(m_mode, 0, 1, 1, 2);
    grid->addWidget(m_typeLabel, 1, 0);
    grid->addWidget(m_master, 1, 1);
    grid->addWidget(m_slave, 1, 2);
    grid->addWidget(m_status, 2, 0, 1, 2);
    grid->addWidget(set, 2, 2);
    connect(set, &QPushButton::clicked, this, &CSelfNetworkDlg::Apply);
}

void CSelfNetworkDlg::Apply()
{
    // The old outcome is cleared first so it is not shown while the request runs.
    m_status->clear();
    CWaitCursor wait;
    AdHocRequest request { true, m_mode->currentIndex(), m_master->isChecked(), false, {} };
    m_ui.hub.Broadcast<MSG_ADHOC_NETWORK>(request);
    // The receivers report back through the request; on failure their result text is shown as it
    // is.
    if (request.ok) {
        m_status->setStyleSheet(QStringLiteral("color: rgb(0, 150, 0)"));
        m_status->setText(m_mode->currentText() + QStringLiteral(", ") + m_ui.text("tip_setting_ok"));
    } else {
        m_status->setStyleSheet(QStringLiteral("color: rgb(150, 0, 0)"));
        m_status->setText(request.resultText);
    }
}
