#include "ui/pages/connect/connect_net_dlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/command_ids.h"
#include "models/shell/frame_commands.h"
#include "ui/shell/ui_context.h"

CConnectNetDlg::CConnectNetDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
{
    auto* layout = new QVBoxLayout(this);
    auto* list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({ m_ui.text("device_type"), QStringLiteral("IP"), QStringLiteral("MAC"),
        QStringLiteral("FirwVer"), QString() });
    const int widths[] = { 100, 100, 100, 60, 60 };
    for (int i = 0; i < 5; ++i)
        list->setColumnWidth(i, widths[i]);
    list->header()->setSectionsMovable(false);
    layout->addWidget(list, 1);

    auto* buttons = new QGridLayout;
    const std::pair<int, const char*> kButtons[] = { { CMD_NET_SEARCH, "btn_search_net_dev" },
        { CMD_NET_SPECIFY_SEARCH, "btn_specify_search" }, { CMD_NET_BIND_ADAPTER, "bind_ip" },
        { CMD_NET_CONFIG, "btn_net_config" }, { CMD_NET_CONNECT, "btn_conn_zigbee" } };
    int column = 0;
    for (auto [command, key] : kButtons) {
        auto* button = new QPushButton(m_ui.text(key), this);
        button->setObjectName(QStringLiteral("button%1").arg(command));
        // The gateway controller and its dialogs are still to come: no button acts yet.
        button->setEnabled(false);
        button->setToolTip(m_ui.text("tip_tool_not_built"));
        buttons->addWidget(button, column / 3, column % 3);
        ++column;
    }
    layout->addLayout(buttons);
    auto* link
        = new QLabel(QStringLiteral("<a href=\"config\">%1</a>").arg(m_ui.text("menu_config").toHtmlEscaped()), this);
    connect(link, &QLabel::linkActivated, this, [this] { emit configPageRequested(CMD_PAGE_CONFIG); });
    layout->addWidget(link);
}
