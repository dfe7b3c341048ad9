/*
 * Builds and runs the main window. Create makes the UI context from the app shell, then builds the
 * pages, status bar, ribbon and two dock panes, applies the theme, opens the connect page and
 * restores the saved layout before registering with the hub and showing. Commands from the ribbon,
 * the theme and language menus and the shell signals all go to OnCommand, which checks page
 * commands, then the theme and language ranges, then the rest. Page switches call setPanes, which
 * saves the user's dock arrangement in m_paneLayout when both panes leave full view and restores
 * it when they return. Closing asks the hub first, then writes geometry and layout to the
 * settings.
 */
#include "ui/shell/main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolButton>

#include "foundation/messenger.h"
#include "foundation/theme_store.h"
#include "hub/events/connection.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "ui/shell/about_dlg.h"
#include "ui/shell/main_view.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/ribbon_bar.h"
#include "ui/shell/ui_context.h"

namespace {

// Suffixes for the status labels' object names, giving "pane100" and "pane101".
constexpr int kStatusPane = 100;
constexpr int kCountersPane = 101;
// Terminal dock height in pixels, used both at creation and when the layout is reset.
constexpr int kTerminalHeight = 200;

} // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // Clears the hub and messenger pointers before any window is deleted, so no event reaches a
    // destroyed page.
    unregisterWindows();
    // The windows use the context, which goes with this object's members: they go first.
    delete m_outputPane;
    delete m_devicePane;
    delete m_ribbon;
    delete m_view;
}

bool CMainFrame::Create(IAppShell& app)
{
    m_app = &app;
    m_ui.reset(new CUiContext { app.Hub(), app.Texts(), app.Messenger(), m_tools });
    m_ui->settings = &app.Settings();
    // Pages request commands through the shell signals and reach the same OnCommand as ribbon
    // clicks.
    connect(&m_ui->shell, &CShellSignals::commandRequested, this, &CMainFrame::OnCommand);
    setObjectName(QStringLiteral("XTPMainFrame"));
    createPages();
    createStatusBar();
    createRibbon();
    createPanes();
    // A stored theme of 0 means none was chosen, so the store's default is used.
    applyTheme(app.CurrentTheme() != 0 ? app.CurrentTheme() : CThemeStore::kDefaultTheme);

    setMinimumSize(kMinWidth, kMinHeight);
    resize(kWidth, kHeight);
    // Centres the window in the primary screen's free area; with no primary screen it stays where
    // Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Opening the connect page first sets the panes that page wants before the saved layout is
    // read.
    OnCommand(CMD_PAGE_CONNECT);
    restoreWindowLayout(); // after the first page, which would keep the default panes for later

    // Registration comes only after every child widget exists, so hub events for the main window
    // find the status label.
    m_ui->hub.RegisterWindow(WND_MAIN, this);
    m_ui->messenger.SetMainWindow(this);
    setWindowTitle(m_ui->text("app_name"));
    m_ui->hub.Broadcast<MSG_LOAD_SIMULATED>();
    show();
    return true;
}

QWidget* CMainFrame::createPage(int windowId, const char* titleKey, QWidget* parent)
{
    // A registered factory builds the real window; an id with no factory gets a placeholder
    // showing the translated title.
    QWidget* page = m_pages.Create(windowId, *m_ui, parent);
    if (page == nullptr)
        page = new CPlaceholderPage(m_ui->text(titleKey), parent);
    // For a widget that is not a hub window, dynamic_cast yields null, and that null is what gets
    // registered.
    m_ui->hub.RegisterWindow(windowId, dynamic_cast<IHubWindow*>(page));
    return page;
}

void CMainFrame::createPages()
{
    m_view = new CMainView(this);
    setCentralWidget(m_view);
    // The pages in the order the hub registers them; a page still to come shows its title.
    const std::pair<int, const char*> pages[] = { { WND_CONNECT, "menu_connect" }, { WND_CONFIG, "menu_config" },
        { WND_DEMO, "app_name" }, { WND_RANGE_TEST, "menu_range_test" }, { WND_TOPOLOGY, "menu_topology" } };
    // Each page is added under its window id, the same id used to register it with the hub.
    for (auto [id, titleKey] : pages)
        m_view->AddPage(id, createPage(id, titleKey, m_view));
}

void CMainFrame::createStatusBar()
{
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("pane%1").arg(kStatusPane));
    m_counters = new QLabel(this);
    m_counters->setObjectName(QStringLiteral("pane%1").arg(kCountersPane));
    // The fold button stands in for the terminal while it is auto-hidden. It starts hidden, and
    // setPanes shows it.
    m_fold = new QToolButton(this);
    m_fold->setAutoRaise(true);
    m_fold->setVisible(false);
    // Stretch 1 lets the status text take all free width, while the permanent widgets sit at the
    // right edge.
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_fold);
    statusBar()->addPermanentWidget(m_counters);
}

void CMainFrame::createRibbon()
{
    m_ribbon = new CRibbonBar(*m_ui, this);
    setMenuWidget(m_ribbon);
    connect(m_ribbon, &CRibbonBar::commandTriggered, this, &CMainFrame::OnCommand);
    // Exit goes through close(), so closeEvent still runs the hub's close check.
    connect(m_ribbon->ExitAction(), &QAction::triggered, this, &QWidget::close);
    fillThemeMenu();
    fillLanguageMenu();
    for (int command : { CMD_FRAMES_GENERATOR, CMD_FRAMES_INTERPRETER })
        m_ui->ApplyTool(command, m_ribbon->Action(command));
}

void CMainFrame::createPanes()
{
    m_outputPane = new QDockWidget(m_ui->text("wnd_output"), this);
    // saveState and restoreState identify dock widgets by object name, so these names must stay
    // stable across runs.
    m_outputPane->setObjectName(QStringLiteral("pane%1").arg(PANE_OUTPUT));
    m_devicePane
        = new QDockWidget(m_ui->text("wnd_device") + QStringLiteral(" - ") + m_ui->text("wnd_device_tip"), this);
    m_devicePane->setObjectName(QStringLiteral("pane%1").arg(PANE_DEVICE));
    // The device tree and terminal come from the page registry like the pages do and are
    // registered with the hub under their window ids.
    m_deviceTree = createPage(WND_DEVICE, "wnd_device", m_devicePane);
    m_devicePane->setWidget(m_deviceTree);
    m_terminal = createPage(WND_OUTPUT, "wnd_output", m_outputPane);
    m_outputPane->setWidget(m_terminal);

    // The device tree takes the whole left side; the terminal sits under the page.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputPane);
    addDockWidget(Qt::LeftDockWidgetArea, m_devicePane);
    // resizeDocks only works on docks already added to the window, hence this order.
    resizeDocks({ m_outputPane }, { kTerminalHeight }, Qt::Vertical);
    // Uses kWidth because the window has not been resized yet. For example, 1150 / 3 gives a
    // 383-pixel device pane.
    resizeDocks({ m_devicePane }, { kWidth / 3 }, Qt::Horizontal);

    m_fold->setText(m_ui->text("wnd_output"));
    // Toggles the dock without touching m_terminalAutoHide, so the fold button stays in place
    // while the terminal pops in and out.
    connect(m_fold, &QToolButton::clicked, this, [this] { m_outputPane->setVisible(!m_outputPane->isVisible()); });
    connect(&m_ui->shell, &CShellSignals::countersChanged, m_counters, &QLabel::setText);
}

void CMainFrame::fillThemeMenu()
{
    // A QActionGroup is exclusive by default, so only one theme entry is checked at a time.
    auto* group = new QActionGroup(this);
    for (const ThemeInfo& theme : CThemeStore::Themes()) {
        QAction* action = m_ribbon->ThemeMenu()->addAction(QString::fromLatin1(theme.menuText));
        action->setCheckable(true);
        // applyTheme later compares this data with the applied command to move the check mark.
        action->setData(theme.command);
        group->addAction(action);
        const int command = theme.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
}

void CMainFrame::fillLanguageMenu()
{
    auto* group = new QActionGroup(this);
    const auto& languages = m_ui->texts.GetLanguageList();
    for (size_t i = 0; i < languages.size(); ++i) {
        // The menu position gives the command; for example, the third language (i = 2) becomes
        // CMD_FIRST_LANGUAGE + 2.
        const int command = CMD_FIRST_LANGUAGE + static_cast<int>(i);
        QAction* action = m_ribbon->LanguageMenu()->addAction(m_ui->texts.GetText(languages[i]));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(i) == m_ui->texts.GetLanguageIndex());
        action->setData(command);
        // Commands beyond the tenth language are not handled.
        action->setEnabled(static_cast<int>(i) < kLanguageCommandCount);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
}

void CMainFrame::applyTheme(int command)
{
    const ThemeInfo* theme = CThemeStore::Find(command);
    // A command that is not a known theme changes nothing, not even the menu checks.
    if (theme == nullptr)
        return;
    // When no sheet comes back, the style and sheet stay as they are, but the menu still checks
    // this command below.
    const std::optional<QString> sheet = m_app->ChooseTheme(command);
    if (sheet) {
        // QStyleFactory returns null for an unknown style name, which keeps the current style
        // while the sheet is still applied.
        if (QStyle* style = QStyleFactory::create(QString::fromLatin1(theme->qtStyle)))
            QApplication::setStyle(style);
        qApp->setStyleSheet(*sheet);
    }
    // The null guard lets this run before the ribbon exists, with no menu to update.
    for (QAction* action : m_ribbon != nullptr ? m_ribbon->ThemeMenu()->actions() : QList<QAction*>())
        action->setChecked(action->data().toInt() == command);
}

void CMainFrame::OnCommand(int command)
{
    // The order matters: page commands are tried first, then the theme range, then the language
    // range, then single commands.
    if (const PageCommand* page = FindPageCommand(command)) {
        showPage(*page);
        return;
    }
    if (command >= CMD_FIRST_THEME && command <= CMD_LAST_THEME) {
        applyTheme(command);
        return;
    }
    // Half-open range: from CMD_FIRST_LANGUAGE up to CMD_FIRST_LANGUAGE + kLanguageCommandCount -
    // 1.
    if (command >= CMD_FIRST_LANGUAGE && command < CMD_FIRST_LANGUAGE + kLanguageCommandCount) {
        // Even when a restart closes the window, the menu checks below still run.
        if (m_app->OnLanguageCommand(command) == LanguageSwitch::Restarting)
            close();
        for (QAction* action : m_ribbon->LanguageMenu()->actions())
            action->setChecked(action->data().toInt() - CMD_FIRST_LANGUAGE == m_ui->texts.GetLanguageIndex());
        return;
    }
    switch (command) {
    case CMD_LAYOUT:
        resetLayout();
        // Forgets the user's arrangement. Until one is saved again, a return to both panes
        // rebuilds the default layout.
        m_paneLayout.clear();
        break;
    case CMD_ABOUT:
    // A modal dialog on the stack: exec blocks until it is closed, and it is destroyed right
    // after.
    case CMD_ABOUT_ALT: CAboutDlg(*m_ui, this).exec(); break;
    case CMD_EXPAND_RIBBON:
    case CMD_MINIMIZE_RIBBON: m_ribbon->SetMinimized(!m_ribbon->IsMinimized()); break;
    case CMD_EXAMPLES:
    case CMD_FRAMES_GENERATOR:
    case CMD_FRAMES_INTERPRETER: m_ui->OpenTool(command, this); break;
    default: break;
    }
}

void CMainFrame::showPage(const PageCommand& page)
{
    // The page's pane action is applied to the current state to produce the new state.
    setPanes(ApplyPaneAction(Panes(), page.panes));
    m_view->ShowPage(page.pageId);
    m_ribbon->SetCurrentPage(page.command);
    // The demo page does not replace the remembered command, so the layout group's visibility
    // follows the last non-demo page.
    if (page.command != CMD_PAGE_DEMO)
        m_pageCommand = page.command;
    m_ribbon->Group(CRibbonBar::kGroupLayout)->setVisible(LayoutGroupVisible(m_pageCommand));
}

void CMainFrame::setPanes(const PaneState& state)
{
    const PaneState now = Panes();
    // Only the fully docked view with both panes visible is worth saving.
    const bool bothShown = now.deviceOpen && now.terminalOpen && !now.terminalAutoHide;
    // Saves only when leaving the full view. A switch to terminal auto-hide with the device still
    // open saves nothing, because the target still counts the terminal as open.
    if (bothShown && !(state.deviceOpen && state.terminalOpen))
        m_paneLayout = saveState(); // where the user had put them, for their return
    // Restores only when entering the full view from a state without the device pane. If nothing
    // was saved or restoreState rejects the data, the default layout is built instead.
    if (state.deviceOpen && state.terminalOpen && !state.terminalAutoHide && !now.deviceOpen) {
        if (m_paneLayout.isEmpty() || !restoreState(m_paneLayout))
            resetLayout();
    }
    m_terminalAutoHide = state.terminalAutoHide;
    m_devicePane->setVisible(state.deviceOpen);
    // Auto-hide hides the dock and shows the fold button in the status bar in its place.
    m_outputPane->setVisible(state.terminalOpen && !state.terminalAutoHide);
    m_fold->setVisible(state.terminalOpen && state.terminalAutoHide);
}

void CMainFrame::resetLayout()
{
    m_terminalAutoHide = false;
    m_fold->setVisible(false);
    // Docking a torn-off pane again and re-adding both panes puts each back in its default area.
    for (QDockWidget* pane : { m_outputPane, m_devicePane })
        pane->setFloating(false);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputPane);
    addDockWidget(Qt::LeftDockWidgetArea, m_devicePane);
    m_outputPane->show();
    m_devicePane->show();
    resizeDocks({ m_outputPane }, { kTerminalHeight }, Qt::Vertical);
    // Uses the live width, unlike createPanes; for example, a window 1200 wide gives a 400-pixel
    // device pane.
    resizeDocks({ m_devicePane }, { width() / 3 }, Qt::Horizontal);
}

PaneState CMainFrame::Panes() const
{
    PaneState state;
    // isHidden is used rather than isVisible, so the state is correct before the frame is first
    // shown, when every child still reports itself as not visible.
    state.deviceOpen = !m_devicePane->isHidden();
    state.terminalAutoHide = m_terminalAutoHide;
    // A folded terminal counts as open: its dock is hidden but stays reachable through the fold
    // button.
    state.terminalOpen = !m_outputPane->isHidden() || m_terminalAutoHide;
    return state;
}

QWidget* CMainFrame::Window(int windowId) const
{
    if (windowId == WND_DEVICE)
        return m_deviceTree;
    if (windowId == WND_OUTPUT)
        return m_terminal;
    // Before createPages there is no view, so any id other than the two panes returns null.
    return m_view != nullptr ? m_view->Page(windowId) : nullptr;
}

CShellSignals& CMainFrame::Shell() const
{
    return m_ui->shell;
}

QDockWidget* CMainFrame::Pane(int id) const
{
    return id == PANE_DEVICE ? m_devicePane : id == PANE_OUTPUT ? m_outputPane : nullptr;
}

int CMainFrame::CurrentPageId() const
{
    return m_view->CurrentPageId();
}

QString CMainFrame::StatusText() const
{
    return m_status->text();
}

QString CMainFrame::CountersText() const
{
    return m_counters->text();
}

void CMainFrame::OnHubEvent(const HubEvent& event)
{
    // Only status text events change anything here; every other event is ignored.
    if (const auto* status = event.As<MSG_STATUS_TEXT>())
        m_status->setText(status->arg1);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The hub's close check runs only once; after a close has been accepted, m_closed lets later
    // close events through. If the hub refuses, the event is ignored and the window stays open.
    if (!m_closed && !m_ui->hub.Close()) {
        event->ignore();
        return;
    }
    m_closed = true;
    // The layout is written before the messenger drops the window.
    storeWindowLayout();
    m_ui->messenger.SetMainWindow(nullptr);
    event->accept();
}

// Size, place and the panes' layout as the user left them at the last close.
void CMainFrame::restoreWindowLayout()
{
    // Settings were attached to the context in Create, so this must not run before Create.
    QSettings& settings = *m_ui->settings;
    restoreGeometry(settings.value(QStringLiteral("Window/geometry")).toByteArray());
    m_paneLayout = settings.value(QStringLiteral("Window/panes")).toByteArray();
    const PaneState panes = Panes();
    // The saved data is applied only when the panes chosen by the first page are all fully shown;
    // otherwise it waits in m_paneLayout until setPanes brings both back.
    if (panes.deviceOpen && panes.terminalOpen && !panes.terminalAutoHide && !m_paneLayout.isEmpty())
        restoreState(m_paneLayout);
}

void CMainFrame::storeWindowLayout()
{
    const PaneState panes = Panes();
    // The live arrangement is captured only in the full view. Otherwise the copy last saved by
    // setPanes is written, so closing on a page without panes still keeps the user's layout.
    if (panes.deviceOpen && panes.terminalOpen && !panes.terminalAutoHide)
        m_paneLayout = saveState();
    QSettings& settings = *m_ui->settings;
    settings.setValue(QStringLiteral("Window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("Window/panes"), m_paneLayout);
    // Writes the settings to storage now rather than waiting for the settings object to be
    // destroyed.
    settings.sync();
}

void CMainFrame::unregisterWindows()
{
    // If Create never ran, there is no context and nothing was registered.
    if (!m_ui)
        return;
    // The same ids that Create, createPages and createPanes registered.
    for (int id : { WND_MAIN, WND_CONNECT, WND_CONFIG, WND_DEMO, WND_OUTPUT, WND_DEVICE, WND_RANGE_TEST, WND_TOPOLOGY })
        m_ui->hub.RegisterWindow(id, nullptr);
    m_ui->messenger.SetMainWindow(nullptr);
}
