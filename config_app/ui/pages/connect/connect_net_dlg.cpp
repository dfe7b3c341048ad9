#include "ui/pages/connect/connect_net_dlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    const char* const keys[]
        = { "btn_search_net_dev", "btn_specify_search", "bind_ip", "btn_net_config", "btn_conn_zigbee" };
    int column = 0;
    for (const char* key : keys) {
        auto* button = new QPushButton(m_ui.text(key), this);
        button->setEnabled(false);
        buttons->addWidget(button, column / 3, column % 3);
        ++column;
    }
    layout->addLayout(buttons);
    auto* link
        = new QLabel(QStringLiteral("<a href=\"config\">%1</a>").arg(m_ui.text("menu_config").toHtmlEscaped()), this);
    connect(link, &QLabel::linkActivated, this, [this] { emit configPageRequested(CMD_PAGE_CONFIG); });
    layout->addWidget(link);
}
