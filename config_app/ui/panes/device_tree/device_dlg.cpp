/*
 * Shows the modules known to the hub in a tree view over CDeviceListModel, with buttons for remote
 * search, clearing remotes and the near-network tool. Hub events feed the model: an added device
 * is inserted or replaced and then selected, a disconnect empties it, and a local load marks its
 * row. A double click or the row menu's configure action reaches LoadDevice, which copies the
 * row's DeviceInfo and broadcasts MSG_LOAD_DEVICE. Deleting and clearing remove rows from the
 * model first and then broadcast. After every model reset the tree is expanded again, and an
 * overlay tip is shown while the list is empty.
 */
#include "ui/panes/device_tree/device_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/command_ids.h"
#include "foundation/text_numbers.h"
#include "hub/events/remote.h"
#include "hub/message_hub.h"
#include "models/module/device_list_model.h"
#include "models/module/module_rules.h"
#include "ui/shell/icon_ids.h"
#include "ui/shell/icons.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"
#include "ui/widgets/bold_role_delegate.h"

namespace {

constexpr int kIndentation = 12;
// One width in pixels per model column, in column order; the array must keep exactly ColumnCount
// entries.
constexpr int kColumnWidths[CDeviceListModel::ColumnCount] = { 22, 70, 70, 60, 40, 60, 30 };

} // namespace

CDeviceDlg::CDeviceDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_model(new CDeviceListModel(ui.texts, this))
    , m_view(new QTreeView(this))
    , m_addRemote(new QPushButton(ui.text("dev_add_remote"), this))
    , m_clearRemote(new QPushButton(ui.text("dev_clear_remote"), this))
    , m_nearNet(new QPushButton(ui.text("dev_near_net"), this))
{
    // The model gives only an image number: 0 selects the local-module icon, and any other value
    // selects the remote one.
    m_model->SetIconProvider(
        [](int image) { return QVariant(AppIcon(image == 0 ? ICON_LOCAL_MODULE : ICON_REMOTE_MODULE)); });
    m_view->setModel(m_model);
    m_view->setItemDelegate(new CBoldRoleDelegate(CDeviceListModel::LoadedRole, m_view));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tip is a child of the viewport and not of the layout, so resizeEvent has to size it by
    // hand.
    m_emptyTip = new QLabel(m_ui.text("dev_report_tip"), m_view->viewport());
    m_emptyTip->setAlignment(Qt::AlignCenter);
    m_emptyTip->setWordWrap(true);
    m_view->header()->setSectionsMovable(false);
    m_view->setIndentation(kIndentation);
    // Every column gets its listed width first; the icon column is then set again to 22 + 2 × 12 =
    // 46 pixels.
    for (int column = 0; column < CDeviceListModel::ColumnCount; ++column)
        m_view->setColumnWidth(column, kColumnWidths[column]);
    // The icon column also holds the rows' indentation under their group.
    m_view->setColumnWidth(CDeviceListModel::ColIcon, kColumnWidths[0] + 2 * kIndentation);
    // Rows are grouped by the role column, which is therefore not shown.
    m_view->setColumnHidden(CDeviceListModel::ColRole, true);
    // The config column stays in the model but is not shown in the view.
    m_view->setColumnHidden(CDeviceListModel::ColConfig, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : { m_addRemote, m_clearRemote, m_nearNet })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // Both tool buttons start the way onDisconnected leaves them, with ApplyTool given false;
    // onDeviceAdded calls it again without the flag once a device allows the tool.
    m_ui.ApplyTool(CMD_DEV_REMOTE_SEARCH, m_addRemote, false);
    m_ui.ApplyTool(CMD_DEV_NEAR_NETWORK, m_nearNet, false);

    // A reset rebuilds all rows, so expansion and spanning have to be set again each time. Every
    // top-level row spans all columns, and the tip shows only when there are no top-level rows at
    // all.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_view->expandAll();
        for (int g = 0; g < m_model->rowCount(); ++g)
            m_view->setFirstColumnSpanned(g, {}, true);
        m_emptyTip->setVisible(m_model->rowCount() == 0);
    });
    // A double click on a row for which DeviceAt returns null does nothing.
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const DeviceInfo* info = m_model->DeviceAt(index))
            LoadDevice(info->handle);
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, &CDeviceDlg::showRowMenu);
    connect(m_clearRemote, &QPushButton::clicked, this, &CDeviceDlg::ClearRemotes);
    connect(m_addRemote, &QPushButton::clicked, this, &CDeviceDlg::openRemoteSearch);
    connect(m_nearNet, &QPushButton::clicked, this, [this] { m_ui.OpenTool(CMD_DEV_NEAR_NETWORK, this); });
}

void CDeviceDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay tip exactly over the viewport as the pane resizes.
    m_emptyTip->setGeometry(m_view->viewport()->rect());
}

// Events of any other kind are ignored. MSG_LOCAL_LOADED only marks the row and sends no
// broadcast, unlike LoadDevice.
void CDeviceDlg::OnHubEvent(const HubEvent& event)
{
    if (const auto* added = event.As<MSG_DEVICE_ADDED>())
        onDeviceAdded(added->arg1);
    else if (event.As<MSG_DISCONNECTED>() != nullptr)
        onDisconnected();
    else if (const auto* loaded = event.As<MSG_LOCAL_LOADED>())
        m_model->MarkLoaded(loaded->arg1);
}

void CDeviceDlg::onDeviceAdded(const DeviceInfo& info)
{
    // AddOrReplace returns the index of the row it filled, and that row becomes the current one.
    m_view->setCurrentIndex(m_model->AddOrReplace(info));
    if (RemoteSearchAllowed(info))
        m_ui.ApplyTool(CMD_DEV_REMOTE_SEARCH, m_addRemote);
    // Near-network permission is taken from the hub's work type, not from the device, and it is
    // checked again for each added device.
    if (NearNetworkAllowed(m_ui.hub.GetWorkType()))
        m_ui.ApplyTool(CMD_DEV_NEAR_NETWORK, m_nearNet);
}

void CDeviceDlg::onDisconnected()
{
    // The tool buttons go back to their starting state together with the list.
    m_model->Clear();
    m_ui.ApplyTool(CMD_DEV_REMOTE_SEARCH, m_addRemote, false);
    m_ui.ApplyTool(CMD_DEV_NEAR_NETWORK, m_nearNet, false);
}

void CDeviceDlg::LoadDevice(int handle)
{
    const DeviceInfo* found = m_model->DeviceAt(m_model->IndexOf(handle));
    // An unknown handle and a refused leave guard both stop here, before the model is changed or
    // anything is broadcast.
    if (found == nullptr || !m_ui.leaveGuard.MayLeave())
        return;
    const CWaitCursor wait;
    DeviceInfo info = *found; // the model may change while the module loads
    // The row is marked before the broadcast, and listeners receive the copy taken above.
    m_model->MarkLoaded(handle);
    m_ui.hub.Broadcast<MSG_LOAD_DEVICE>(info);
}

void CDeviceDlg::DeleteDevice(int handle)
{
    const DeviceInfo* info = m_model->DeviceAt(m_model->IndexOf(handle));
    // The local module is never deleted; only remote rows are removed and broadcast.
    if (info == nullptr || m_model->IsLocal(*info))
        return;
    m_model->Remove(handle);
    m_view->scrollToTop();
    // The handle is broadcast only after its row has left the model.
    m_ui.hub.Broadcast<MSG_DELETE_REMOTE>(handle);
}

void CDeviceDlg::ClearRemotes()
{
    // Remote rows leave the model before MSG_CLEAR_REMOTE goes out.
    m_model->RemoveRemotes();
    m_view->scrollToTop();
    m_ui.hub.Broadcast<MSG_CLEAR_REMOTE>();
}

// Returns null for an unknown handle. The menu's parent is this pane, but the caller owns it
// through the unique_ptr. Each action's data holds its command id, and both actions call back by
// handle, not by row.
std::unique_ptr<QMenu> CDeviceDlg::CreateRowMenu(int handle)
{
    const DeviceInfo* info = m_model->DeviceAt(m_model->IndexOf(handle));
    if (info == nullptr)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QAction* configure = menu->addAction(m_ui.text("menu_dev_cfg"), this, [this, handle] { LoadDevice(handle); });
    configure->setData(CMD_DEV_CONFIGURE);
    QAction* remove = menu->addAction(m_ui.text("menu_dev_delete"), this, [this, handle] { DeleteDevice(handle); });
    remove->setData(CMD_DEV_DELETE);
    // Delete is listed but disabled for the local module, which matches the check in DeleteDevice.
    remove->setEnabled(!m_model->IsLocal(*info));
    return menu;
}

void CDeviceDlg::showRowMenu(const QPoint& pos)
{
    const DeviceInfo* info = m_model->DeviceAt(m_view->indexAt(pos));
    if (info == nullptr)
        return;
    // The menu is destroyed once exec returns and the pointer goes out of scope.
    if (std::unique_ptr<QMenu> menu = CreateRowMenu(info->handle))
        menu->exec(m_view->viewport()->mapToGlobal(pos));
}

void CDeviceDlg::openRemoteSearch()
{
    // With no local module the tool gets an empty networkId and channel 0; otherwise the channel
    // text is read with ParseDecimalLenient.
    const DeviceInfo* local = m_model->Local();
    QVariantMap args;
    args[QStringLiteral("networkId")] = local != nullptr ? local->networkId : QString();
    args[QStringLiteral("channel")] = local != nullptr ? ParseDecimalLenient(local->channel) : 0;
    m_ui.OpenTool(CMD_DEV_REMOTE_SEARCH, this, args);
}
