#include "ui/pages/config/dev_config_view.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/log.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "models/module/property_grid_model.h"
#include "ui/shell/icons.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"
#include "ui/widgets/property_delegate.h"
#include "ui/widgets/property_grid_view.h"

namespace {

constexpr int kCmdExpand = 115;
constexpr int kCmdCollapse = 116;
constexpr int kCmdUpgrade = 117;
constexpr int kCmdReset = 118;
constexpr int kCmdRestore = 120;
constexpr int kCmdRouter = 123;
constexpr int kCmdMore = 124;
constexpr int kCmdMakeNet = 125;
constexpr int kCmdSave = 126;
constexpr int kCmdGroup = 133;
constexpr int kCmdBlacklist = 134;
constexpr int kCmdWhitelist = 135;
constexpr int kSeparator = 0;

constexpr int kCaptionHeight = 24;
constexpr int kDescriptionHeight = 60;

struct ToolEntry {
    int command;
    const char* key;
    int icon;
};

// The toolbar in order; command 0 is a separator.
constexpr ToolEntry kToolBar[] = {
    { kCmdExpand, "btn_expand", 344 },
    { kCmdCollapse, "btn_minimize", 343 },
    { kSeparator, nullptr, 0 },
    { kCmdReset, "btn_reset", 345 },
    { kCmdRestore, "btn_restore", 346 },
    { kCmdUpgrade, "btn_upgrade", 348 },
    { kCmdRouter, "btn_router", 363 },
    { kCmdMakeNet, "btn_make_net", 362 },
    { kCmdGroup, "btn_dev_group", 362 },
    { kCmdBlacklist, "btn_blacklist", 362 },
    { kCmdWhitelist, "btn_whitelist", 362 },
    { kCmdMore, "btn_lora_more", 362 },
    { kSeparator, nullptr, 0 },
    { kCmdSave, "btn_save_cfg", 347 },
};

// Commands that open a tool dialog of their own.
constexpr int kToolCommands[]
    = { kCmdUpgrade, kCmdRouter, kCmdMakeNet, kCmdGroup, kCmdBlacklist, kCmdWhitelist, kCmdMore };

} // namespace

CDevConfigView::CDevConfigView(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_caption(new QLabel(ui.text("wnd_property"), this))
    , m_toolBar(new QToolBar(this))
    , m_model(new CPropertyGridModel(ui.texts, this))
    , m_grid(new CPropertyGridView(this))
    , m_description(new QLabel(this))
{
    m_caption->setFixedHeight(kCaptionHeight);
    m_caption->setFocusPolicy(Qt::StrongFocus);
    m_caption->setObjectName(QStringLiteral("captionBar"));
    m_caption->setStyleSheet(QStringLiteral("QLabel#captionBar { font-weight: bold; padding-left: 4px; }"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new CPropertyItemDelegate(m_grid));
    m_description->setFixedHeight(kDescriptionHeight);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFrameShape(QFrame::StyledPanel);
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_description);

    connect(m_model, &QAbstractItemModel::modelReset, m_grid, &QTreeView::expandAll);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { showDescription(current); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { showDescription(m_grid->currentIndex()); });
}

void CDevConfigView::buildToolBar()
{
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(16, 16));
    for (const ToolEntry& entry : kToolBar) {
        if (entry.command == kSeparator) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_toolBar->addAction(AppIcon(entry.icon), m_ui.text(entry.key));
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        m_actions[command] = action;
    }
    for (int command : kToolCommands)
        m_actions[command]->setEnabled(m_ui.tools.Has(command));
    for (int command : { kCmdRouter, kCmdMakeNet, kCmdGroup, kCmdBlacklist, kCmdWhitelist })
        setToolVisible(command, false);
}

QAction* CDevConfigView::Action(int command) const
{
    const auto it = m_actions.find(command);
    return it != m_actions.end() ? it->second : nullptr;
}

void CDevConfigView::setToolVisible(int command, bool visible)
{
    m_actions[command]->setVisible(visible);
}

void CDevConfigView::OnHubEvent(int eventId, EventArg arg1, EventArg arg2)
{
    switch (eventId) {
    case MSG_DEVICE_LOADED: onDeviceLoaded(*argPtr<DeviceInfo>(arg1), argPtr<std::vector<PropItem>>(arg2)); break;
    case MSG_DEVICE_CLEARED:
    case MSG_DISCONNECTED: onCleared(); break;
    case MSG_LOGIN_REQUIRED: *argPtr<int>(arg1) = m_ui.RunLogin(this); break;
    case MSG_CLOSING: m_target = nullptr; break;
    default: break;
    }
}

void CDevConfigView::onDeviceLoaded(const DeviceInfo& info, std::vector<PropItem>* items)
{
    m_target = items;
    if (items == nullptr || items->empty()) {
        m_model->Clear();
        return;
    }
    m_model->Load(*items);
    m_caption->setText(QStringLiteral("%1 - %2, %3:%4, %5:%6, %7:%8")
                           .arg(m_ui.text("wnd_property"), info.role, m_ui.text("dev_treaty"), info.workType,
                               m_ui.text("dev_addr"), info.address, m_ui.text("dev_channel"), info.channel));
    updateToolBar(info);
    m_description->clear();
}

void CDevConfigView::updateToolBar(const DeviceInfo& info)
{
    const bool local = info.role == m_ui.text("dev_local");
    const int workType = m_ui.hub.GetWorkType();
    setToolVisible(kCmdRouter, local && workType == WORK_TYPE_QORNET);
    m_actions[kCmdUpgrade]->setEnabled(
        workType != WORK_TYPE_DOZEBEE && workType != WORK_TYPE_QORNET && m_ui.tools.Has(kCmdUpgrade));
    setToolVisible(kCmdMakeNet, local && m_ui.hub.GetDeviceKind() == DEV_KIND_ZIGBEE);
    setToolVisible(kCmdGroup, workType == WORK_TYPE_QORMESH);
    const bool coordinator = m_model->NodeType() == m_ui.text("coordinator_dev");
    setToolVisible(kCmdWhitelist, workType == WORK_TYPE_QORMESH && coordinator);
    setToolVisible(kCmdBlacklist, workType == WORK_TYPE_QORMESH && !coordinator);
}

void CDevConfigView::onCleared()
{
    m_model->Clear();
    m_description->clear();
    for (int command : { kCmdRouter, kCmdMakeNet, kCmdGroup, kCmdBlacklist })
        setToolVisible(command, false);
}

void CDevConfigView::showDescription(const QModelIndex& index)
{
    if (!index.isValid() || index.data(CPropertyGridModel::KindRole).toInt() < 0) {
        m_description->clear();
        return;
    }
    const QString name = index.siblingAtColumn(CPropertyGridModel::ColName).data().toString();
    const QString text = index.data(CPropertyGridModel::DescriptionRole).toString();
    m_description->setText(
        QStringLiteral("<b>%1</b><br>%2")
            .arg(name.toHtmlEscaped(), text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
}

bool CDevConfigView::askThenBroadcast(const char* questionKey, int eventId)
{
    const int answer
        = m_ui.messenger.ShowMessage(m_ui.text(questionKey), {}, MessageIcon::Question, this, MB_YES | MB_NO);
    if (answer != MB_YES)
        return false;
    const CWaitCursor wait;
    m_ui.hub.Broadcast(eventId, 0, 0);
    return true;
}

void CDevConfigView::OnCommand(int command)
{
    if (QAction* action = Action(command))
        CLog::Instance().Write(action->text(), LOG_DEBUG);
    switch (command) {
    case kCmdExpand: m_grid->expandAll(); break;
    case kCmdCollapse: m_grid->collapseAll(); break;
    case kCmdReset: askThenBroadcast("tip_sure_reset", MSG_RESET_DEVICE); break;
    case kCmdRestore: askThenBroadcast("tip_sure_restore", MSG_RESTORE_DEFAULT); break;
    case kCmdSave: Save(); break;
    case kCmdMore: {
        const int kind = m_ui.hub.GetDeviceKind();
        if (kind < DEV_KIND_ZIGBEE || kind > DEV_KIND_TRM57X)
            m_ui.messenger.ShowMessage(QStringLiteral("Unknown device type!"), {}, MessageIcon::Warning, this);
        else
            m_ui.OpenTool(command, this, { { QStringLiteral("kind"), kind } });
        break;
    }
    default: m_ui.OpenTool(command, this); break;
    }
}

void CDevConfigView::Save()
{
    const CWaitCursor wait;
    m_caption->setFocus(Qt::OtherFocusReason);
    m_grid->CommitOpenEditor();
    if (m_target == nullptr || !m_model->CopyValuesTo(*m_target)) {
        // The rows changed under the grid: saving would write values into the wrong settings.
        CLog::Instance().Write(m_ui.text("tip_grid_out_of_date"), LOG_ERROR);
        return;
    }
    m_ui.hub.Broadcast(MSG_SAVE_CONFIG, 0, 0);
}
