/*
 * Runs the device property page. It has a caption row with filter and reload, a toolbar built from
 * kToolBar, a tree grid over CPropertyGridModel and a description strip. Data comes in as hub
 * events: loaded, cleared or disconnected. Requests go out as hub broadcasts to load, reset,
 * restore or save. For its whole lifetime the view registers confirmLeave as the UI context's
 * leave guard, so a reload or a close query asks before unsaved grid edits are lost. Tool buttons
 * are shown or hidden for each loaded device through ConfigToolsFor.
 */
#include "ui/pages/config/dev_config_view.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/command_ids.h"
#include "foundation/log.h"
#include "foundation/messenger.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "models/module/module_rules.h"
#include "models/module/property_grid_model.h"
#include "ui/shell/icon_ids.h"
#include "ui/shell/icons.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"
#include "ui/widgets/action_bar.h"
#include "ui/widgets/property_delegate.h"
#include "ui/widgets/property_grid_view.h"

namespace {

// Any kToolBar entry with this command becomes a separator, so no real command may share the
// value.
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
    { CMD_CFG_EXPAND, "btn_expand", ICON_EXPAND_ALL },
    { CMD_CFG_COLLAPSE, "btn_minimize", ICON_COLLAPSE_ALL },
    { kSeparator, nullptr, 0 },
    { CMD_CFG_RESET, "btn_reset", ICON_RESET },
    { CMD_CFG_RESTORE, "btn_restore", ICON_FACTORY },
    { CMD_CFG_UPGRADE, "btn_upgrade", ICON_UPGRADE },
    { CMD_CFG_ROUTER, "btn_router", ICON_ROUTES },
    { CMD_CFG_MAKE_NET, "btn_make_net", ICON_NETWORK_TOOL },
    { CMD_CFG_GROUP, "btn_dev_group", ICON_NETWORK_TOOL },
    { CMD_CFG_BLACKLIST, "btn_blacklist", ICON_NETWORK_TOOL },
    { CMD_CFG_WHITELIST, "btn_whitelist", ICON_NETWORK_TOOL },
    { CMD_CFG_MORE, "btn_lora_more", ICON_NETWORK_TOOL },
    { kSeparator, nullptr, 0 },
    { CMD_CFG_SAVE, "btn_save_cfg", ICON_SAVE },
};

// Commands that open a tool dialog of their own.
constexpr int kToolCommands[] = { CMD_CFG_UPGRADE, CMD_CFG_ROUTER, CMD_CFG_MAKE_NET, CMD_CFG_GROUP, CMD_CFG_BLACKLIST,
    CMD_CFG_WHITELIST, CMD_CFG_MORE };

} // namespace

// The notice starts hidden; showLoadState shows it only when a load reports unread properties.
CDevConfigView::CDevConfigView(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_caption(new QLabel(ui.text("wnd_property"), this))
    , m_filter(new QLineEdit(this))
    , m_toolBar(new CActionBar(this))
    , m_notice(new QLabel(ui.text("tip_not_loaded_read_again"), this))
    , m_model(new CPropertyGridModel(ui.texts, this))
    , m_grid(new CPropertyGridView(this))
    , m_description(new QLabel(this))
{
    m_caption->setMinimumHeight(kCaptionHeight);
    m_caption->setFocusPolicy(Qt::StrongFocus);
    m_caption->setObjectName(QStringLiteral("captionBar"));
    m_caption->setStyleSheet(QStringLiteral("QLabel#captionBar { font-weight: bold; padding-left: 4px; }"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new CPropertyItemDelegate(m_grid));
    m_description->setFixedHeight(kDescriptionHeight);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFrameShape(QFrame::StyledPanel);
    m_notice->setObjectName(QStringLiteral("notLoadedNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(
        QStringLiteral("QLabel#notLoadedNotice { color: #b00000; background: #fff0f0; padding: 4px; }"));
    m_notice->hide();
    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buildCaptionRow());
    layout->addWidget(m_toolBar);
    layout->addWidget(m_notice);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_description);

    // A reset brings new rows, so every row is expanded again and the current filter is re-run
    // over them.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_grid->expandAll();
        applyFilter();
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // Registered here and cleared in the destructor.
    m_ui.leaveGuard.Set([this] { return confirmLeave(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { showDescription(current); });
    // An edit can change the current row, so its description is rebuilt.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { showDescription(m_grid->currentIndex()); });
}

CDevConfigView::~CDevConfigView()
{
    // Clearing the guard keeps the context from calling confirmLeave on a destroyed view.
    m_ui.leaveGuard.Set({});
}

// The caption, the filter of the grid (Ctrl+F) and the reload (F5).
QHBoxLayout* CDevConfigView::buildCaptionRow()
{
    m_filter->setPlaceholderText(m_ui.text("title_grid_filter"));
    m_filter->setClearButtonEnabled(true);
    // Wide enough for the placeholder hint plus 40 pixels, and no wider.
    m_filter->setMaximumWidth(m_filter->fontMetrics().horizontalAdvance(m_filter->placeholderText()) + 40);
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    addAction(find);
    m_reload = new QAction(AppIcon(ICON_RESET), m_ui.text("tip_reload"), this);
    m_reload->setShortcut(QKeySequence::Refresh);
    connect(m_reload, &QAction::triggered, this, &CDevConfigView::Reload);
    addAction(m_reload);
    auto* reloadButton = new QToolButton(this);
    reloadButton->setDefaultAction(m_reload);
    reloadButton->setAutoRaise(true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 2, 0);
    row->addWidget(m_caption, 1);
    row->addWidget(m_filter);
    row->addWidget(reloadButton);
    return row;
}

void CDevConfigView::buildToolBar()
{
    for (const ToolEntry& entry : kToolBar) {
        if (entry.command == kSeparator) {
            m_toolBar->AddSeparator();
            continue;
        }
        QAction* action = m_toolBar->AddAction(AppIcon(entry.icon), m_ui.text(entry.key));
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        m_actions[command] = action;
    }
    // Save gets the platform's Save shortcut, and its tooltip shows it, such as the button text
    // followed by "(Ctrl+S)" on Windows.
    m_actions[CMD_CFG_SAVE]->setShortcut(QKeySequence::Save);
    m_actions[CMD_CFG_SAVE]->setToolTip(m_actions[CMD_CFG_SAVE]->text() + QStringLiteral(" (")
        + QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText) + QLatin1Char(')'));
    // Five tools stay hidden until a loaded device makes updateToolBar show them; upgrade and more
    // keep their ApplyTool state.
    for (int command : kToolCommands)
        m_ui.ApplyTool(command, m_actions[command]);
    for (int command : { CMD_CFG_ROUTER, CMD_CFG_MAKE_NET, CMD_CFG_GROUP, CMD_CFG_BLACKLIST, CMD_CFG_WHITELIST })
        setToolVisible(command, false);
}

// Returns null for a command with no toolbar action.
QAction* CDevConfigView::Action(int command) const
{
    const auto it = m_actions.find(command);
    return it != m_actions.end() ? it->second : nullptr;
}

// Called only with commands from kToolBar, all of which have an action.
void CDevConfigView::setToolVisible(int command, bool visible)
{
    m_actions[command]->setVisible(visible);
}

// Login writes the dialog's result back into the event. For a close query, arg1 stays 1 only if it
// arrived non-zero and the user agrees. An incoming 0 passes straight through without a question.
void CDevConfigView::OnHubEvent(const HubEvent& event)
{
    if (const auto* loaded = event.As<MSG_DEVICE_LOADED>())
        onDeviceLoaded(loaded->arg1, loaded->arg2);
    else if (event.As<MSG_DEVICE_CLEARED>() != nullptr || event.As<MSG_DISCONNECTED>() != nullptr)
        onCleared();
    else if (const auto* login = event.As<MSG_LOGIN_REQUIRED>())
        login->arg1 = m_ui.RunLogin(this);
    else if (const auto* query = event.As<MSG_QUERY_CLOSE>())
        query->arg1 = query->arg1 != 0 && confirmLeave() ? 1 : 0;
}

bool CDevConfigView::confirmLeave()
{
    // With no unsaved changes, leaving is allowed without a dialog.
    if (!m_model->HasChanges())
        return true;
    return m_ui.messenger.ShowMessage(m_ui.text("tip_unsaved_changes"), {}, MessageIcon::Question, this, MB_YES | MB_NO)
        == MB_YES;
}

void CDevConfigView::Reload()
{
    if (!m_ui.leaveGuard.MayLeave())
        return;
    const CWaitCursor wait;
    // onCleared resets m_loaded, leaving handle 0, so without a loaded device a reload asks for
    // the simulated one instead.
    if (m_loaded.handle != 0)
        m_ui.hub.Broadcast<MSG_LOAD_DEVICE>(m_loaded);
    else
        m_ui.hub.Broadcast<MSG_LOAD_SIMULATED>();
}

void CDevConfigView::applyFilter()
{
    const QString filter = m_filter->text();
    for (int group = 0; group < m_model->rowCount(); ++group)
        applyFilter(m_model->index(group, 0), filter);
}

// Walks every row at every depth. A hidden parent hides its children whatever their own match
// says.
void CDevConfigView::applyFilter(const QModelIndex& index, const QString& filter)
{
    m_grid->setRowHidden(index.row(), index.parent(), !m_model->Matches(index, filter));
    for (int row = 0; row < m_model->rowCount(index); ++row)
        applyFilter(m_model->index(row, 0, index), filter);
}

void CDevConfigView::onDeviceLoaded(const DeviceInfo& info, const std::vector<PropItem>& items)
{
    m_loaded = info;
    // An empty load clears the grid and stops there, so the caption and tools keep their previous
    // state.
    if (items.empty()) {
        m_model->Clear();
        showLoadState();
        return;
    }
    m_model->Load(items, info.notLoaded);
    showLoadState();
    // Yields, for example, "<Properties> - <role>, <protocol>:<work type>, <address>:<address>,
    // <channel>:<channel>", with each label translated.
    m_caption->setText(
        QStringLiteral("%1 - %2, %3:%4, %5:%6, %7:%8")
            .arg(m_ui.text("wnd_property"), m_ui.text(RoleKey(info.role)), m_ui.text("dev_treaty"), info.workType,
                m_ui.text("dev_addr"), info.address, m_ui.text("dev_channel"), info.channel));
    updateToolBar(info);
    m_description->clear();
}

void CDevConfigView::updateToolBar(const DeviceInfo& info)
{
    const ConfigTools tools = ConfigToolsFor(info.role, m_ui.hub.GetDeviceKind(), m_ui.hub.GetWorkType(),
        m_model->NodeType() == QLatin1String("coordinator_dev"));
    setToolVisible(CMD_CFG_ROUTER, tools.router);
    // Upgrade goes through ApplyTool with its flag instead of a plain visibility switch.
    m_ui.ApplyTool(CMD_CFG_UPGRADE, m_actions[CMD_CFG_UPGRADE], tools.upgrade);
    setToolVisible(CMD_CFG_MAKE_NET, tools.makeNet);
    setToolVisible(CMD_CFG_GROUP, tools.group);
    setToolVisible(CMD_CFG_WHITELIST, tools.whitelist);
    setToolVisible(CMD_CFG_BLACKLIST, tools.blacklist);
}

void CDevConfigView::onCleared()
{
    m_loaded = DeviceInfo {};
    m_model->Clear();
    showLoadState();
    m_description->clear();
    // The white list keeps its state while the grid is empty.
    for (int command : { CMD_CFG_ROUTER, CMD_CFG_MAKE_NET, CMD_CFG_GROUP, CMD_CFG_BLACKLIST })
        setToolVisible(command, false);
}

void CDevConfigView::showLoadState()
{
    // While properties are not loaded, the notice shows and Save is disabled.
    m_notice->setVisible(m_model->NotLoaded());
    m_actions[CMD_CFG_SAVE]->setEnabled(!m_model->NotLoaded());
}

void CDevConfigView::showDescription(const QModelIndex& index)
{
    // Clears the strip for an invalid index and for rows whose KindRole is negative.
    if (!index.isValid() || index.data(CPropertyGridModel::KindRole).toInt() < 0) {
        m_description->clear();
        return;
    }
    const QString name = index.siblingAtColumn(CPropertyGridModel::ColName).data().toString();
    const QString text = index.data(CPropertyGridModel::DescriptionRole).toString();
    // Both parts are HTML-escaped before newlines become <br>, so property text cannot inject
    // markup.
    m_description->setText(
        QStringLiteral("<b>%1</b><br>%2")
            .arg(name.toHtmlEscaped(), text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
}

// Broadcasts only on Yes and reports whether it did; OnCommand ignores the result.
template <int EventId> bool CDevConfigView::askThenBroadcast(const char* questionKey)
{
    const int answer
        = m_ui.messenger.ShowMessage(m_ui.text(questionKey), {}, MessageIcon::Question, this, MB_YES | MB_NO);
    if (answer != MB_YES)
        return false;
    const CWaitCursor wait;
    m_ui.hub.Broadcast<EventId>();
    return true;
}

void CDevConfigView::OnCommand(int command)
{
    if (QAction* action = Action(command))
        CLog::Instance().Write(action->text(), LOG_DEBUG);
    switch (command) {
    case CMD_CFG_EXPAND: m_grid->expandAll(); break;
    case CMD_CFG_COLLAPSE: m_grid->collapseAll(); break;
    case CMD_CFG_RESET: askThenBroadcast<MSG_RESET_DEVICE>("tip_sure_reset"); break;
    case CMD_CFG_RESTORE: askThenBroadcast<MSG_RESTORE_DEFAULT>("tip_sure_restore"); break;
    case CMD_CFG_SAVE: Save(); break;
    case CMD_CFG_MORE: {
        const DeviceKind kind = m_ui.hub.GetDeviceKind();
        if (kind == DEV_KIND_NONE)
            m_ui.messenger.ShowMessage(QStringLiteral("Unknown device type!"), {}, MessageIcon::Warning, this);
        else
            m_ui.OpenTool(command, this, { { QStringLiteral("kind"), kind } });
        break;
    }
    // Upgrade, router, network, group and list tools all open through OpenTool with no extra
    // arguments.
    default: m_ui.OpenTool(command, this); break;
    }
}

void CDevConfigView::Save()
{
    // Matches the disabled Save button, since Save can also be called directly.
    if (m_model->NotLoaded())
        return;
    const CWaitCursor wait;
    // Moving focus and committing the open editor come first, so an edit still being typed is
    // included in Rows().
    m_caption->setFocus(Qt::OtherFocusReason);
    m_grid->CommitOpenEditor();
    m_ui.hub.Broadcast<MSG_SAVE_CONFIG>(m_model->Rows());
}
