/*
 * Builds the ribbon as two rows. The tab row holds the system menu, one tab, and corner buttons
 * for theme, language, about and expand/minimize. The group row holds large page, layout and tool
 * buttons. Every command button gets a QAction from addAction, stored in m_actions by command
 * number, whose trigger re-emits commandTriggered so the frame handles every command in one place.
 * Buttons and groups are also stored by number so the frame can fetch, enable or hide them later.
 */
#include "ui/shell/ribbon_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/shell/frame_commands.h"
#include "ui/shell/icon_ids.h"
#include "ui/shell/icons.h"
#include "ui/shell/ui_context.h"

namespace {

// Edge length in pixels of the group row's text-under-icon buttons.
constexpr int kLargeIcon = 32;
// The two popup buttons have no command, so they are stored under their icon numbers.
constexpr int kThemePopup = ICON_THEMES;
constexpr int kLanguagePopup = ICON_LANGUAGES;
// Suffix for the tab bar's object name, giving "ribbonTab105".
constexpr int kRibbonTab = 105;

} // namespace

CRibbonBar::CRibbonBar(const CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("ribbon"));
    // Theme sheets colour button texts; a disabled command must still look disabled.
    setStyleSheet(QStringLiteral("QToolButton:disabled { color: palette(mid); }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(buildTabRow());
    m_groupRow = buildGroupRow();
    layout->addWidget(m_groupRow);
    // Runs last because it needs m_groupRow and the expand and minimize buttons made in
    // buildTabRow; the ribbon starts expanded.
    SetMinimized(false);
}

QAction* CRibbonBar::addAction(int command, const QString& caption)
{
    auto* action = new QAction(caption, this);
    action->setData(command);
    // The command is captured by value, so each action reports its own number. m_actions keeps one
    // action per command.
    connect(action, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
    m_actions[command] = action;
    return action;
}

QWidget* CRibbonBar::buildTabRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* system = new QToolButton(row);
    // The program's own icon once main() set it; the style's menu icon otherwise.
    const QIcon own = QApplication::windowIcon();
    system->setIcon(own.isNull() ? AppIcon(ICON_SYSTEM) : own);
    system->setPopupMode(QToolButton::InstantPopup);
    auto* systemMenu = new QMenu(system);
    // The exit action is kept apart from m_actions; the frame connects it through ExitAction.
    m_exit = systemMenu->addAction(m_ui.text("toolbar_exit"));
    system->setMenu(systemMenu);
    layout->addWidget(system);

    auto* tabs = new QTabBar(row);
    tabs->setObjectName(QStringLiteral("ribbonTab%1").arg(kRibbonTab));
    tabs->addTab(m_ui.text("tab_zigbee"));
    layout->addWidget(tabs);
    layout->addStretch(1);

    QToolButton* theme = cornerButton(kThemePopup, "toolbar_style");
    m_themeMenu = new QMenu(theme);
    theme->setMenu(m_themeMenu);
    theme->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(theme);
    QToolButton* language = cornerButton(kLanguagePopup, "toobar_language");
    m_languageMenu = new QMenu(language);
    language->setMenu(m_languageMenu);
    language->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(language);
    // The icon is set on the action, since setDefaultAction makes the button take its text and
    // icon from the action.
    for (auto [command, tip] :
        { std::pair { CMD_ABOUT, "toolbar_about" }, std::pair { CMD_EXPAND_RIBBON, "toolbar_expand" },
            std::pair { CMD_MINIMIZE_RIBBON, "toolbar_minimize" } }) {
        QToolButton* button = cornerButton(command, tip);
        QAction* action = addAction(command, m_ui.text(tip));
        action->setIcon(AppIcon(command));
        button->setDefaultAction(action);
        button->setToolTip(m_ui.text(tip));
        layout->addWidget(button);
    }
    return row;
}

QToolButton* CRibbonBar::cornerButton(int command, const char* tipKey)
{
    auto* button = new QToolButton(this);
    button->setIcon(AppIcon(command));
    button->setToolTip(m_ui.text(tipKey));
    button->setAutoRaise(true);
    // Stored by the given number, so Button() also finds corner buttons, and the popup buttons
    // under their icon numbers.
    m_buttons[command] = button;
    return button;
}

QWidget* CRibbonBar::buildGroupRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(buildGroup(kGroupDevice, "group_device",
        { { CMD_PAGE_CONNECT, "menu_connect" }, { CMD_PAGE_CONFIG, "menu_config" },
            { CMD_PAGE_RANGE_TEST, "menu_range_test" }, { CMD_PAGE_TOPOLOGY, "menu_topology" } }));
    // The layout group has no caption; its id lets the frame hide it depending on the page.
    layout->addWidget(buildGroup(kGroupLayout, nullptr, { { CMD_LAYOUT, "menu_layout" } }));
    layout->addWidget(buildGroup(kGroupTools, "group_tools",
        { { CMD_FRAMES_GENERATOR, "menu_frames_generator" }, { CMD_FRAMES_INTERPRETER, "menu_frames_interpreter" } }));
    layout->addStretch(1);

    // Only the four page actions are checkable and exclusive, so SetCurrentPage marks one page at
    // a time. This needs buildGroup to have stored them in m_actions first.
    auto* pages = new QActionGroup(this);
    for (int command : { CMD_PAGE_CONNECT, CMD_PAGE_CONFIG, CMD_PAGE_RANGE_TEST, CMD_PAGE_TOPOLOGY }) {
        m_actions[command]->setCheckable(true);
        pages->addAction(m_actions[command]);
    }
    return row;
}

QFrame* CRibbonBar::buildGroup(
    int id, const char* captionKey, std::initializer_list<std::pair<int, const char*>> buttons)
{
    auto* group = new QFrame(this);
    group->setObjectName(QStringLiteral("ribbonGroup%1").arg(id));
    group->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* row = new QHBoxLayout;
    for (auto [command, key] : buttons) {
        // Ribbon captions carry a blank on each side.
        QAction* action = addAction(command, QLatin1Char(' ') + m_ui.text(key) + QLatin1Char(' '));
        action->setIcon(AppIcon(command));
        auto* button = new QToolButton(group);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kLargeIcon, kLargeIcon));
        button->setAutoRaise(true);
        m_buttons[command] = button;
        row->addWidget(button);
    }
    layout->addLayout(row);
    // A null key still adds a label, one with empty text.
    auto* caption = new QLabel(captionKey != nullptr ? m_ui.text(captionKey) : QString(), group);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    m_groups[id] = group;
    return group;
}

QAction* CRibbonBar::Action(int command) const
{
    // find is used rather than operator[], so an unknown command returns null without adding an
    // entry.
    const auto it = m_actions.find(command);
    return it != m_actions.end() ? it->second : nullptr;
}

QToolButton* CRibbonBar::Button(int command) const
{
    const auto it = m_buttons.find(command);
    return it != m_buttons.end() ? it->second : nullptr;
}

QWidget* CRibbonBar::Group(int id) const
{
    const auto it = m_groups.find(id);
    return it != m_groups.end() ? it->second : nullptr;
}

void CRibbonBar::SetMinimized(bool minimized)
{
    m_minimized = minimized;
    m_groupRow->setVisible(!minimized);
    // Both buttons are made in buildTabRow, which must run before this.
    m_buttons[CMD_EXPAND_RIBBON]->setVisible(minimized);
    m_buttons[CMD_MINIMIZE_RIBBON]->setVisible(!minimized);
}

void CRibbonBar::SetCurrentPage(int command)
{
    // A command with no action or no check state, such as the layout or demo command, leaves the
    // current check unchanged. Checking a page action unchecks the others through the exclusive
    // group.
    if (QAction* action = Action(command); action != nullptr && action->isCheckable())
        action->setChecked(true);
}
