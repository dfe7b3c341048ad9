#pragma once

#include <QMainWindow>

#include <memory>

#include "hub/hub_window.h"
#include "models/shell/app_shell.h"
#include "models/shell/frame_commands.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/tool_registry.h"

class QDockWidget;
class QLabel;
class QToolButton;
class CMainView;
class CRibbonBar;
class CShellSignals;
struct CUiContext;

// The program's only top-level window: the ribbon, the device tree (left) and
// terminal (bottom) panes, the main view with its pages, and the status bar.
// Closing it runs the hub's close protocol.
class CMainFrame : public QMainWindow, public IMainFrame, public IHubWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 1150;
    static constexpr int kHeight = 780;
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 700;

    CMainFrame();
    ~CMainFrame() override;

    bool Create(IAppShell& app) override;
    void OnHubEvent(const HubEvent& event) override;
    void OnCommand(int command);

    int CurrentPageCommand() const { return m_pageCommand; }
    int CurrentPageId() const;
    PaneState Panes() const;
    bool IsClosed() const { return m_closed; }
    QString StatusText() const;
    QString CountersText() const;

    // Filled before Create by the folders of the tools, pages and panes.
    CToolRegistry& Tools() { return m_tools; }
    CPageRegistry& Pages() { return m_pages; }
    CRibbonBar* Ribbon() const { return m_ribbon; }
    CMainView* MainView() const { return m_view; }
    // A page or pane by its hub window id.
    QWidget* Window(int windowId) const;
    template <class T> T* WindowAs(int windowId) const { return qobject_cast<T*>(Window(windowId)); }
    QDockWidget* Pane(int id) const;
    CShellSignals& Shell() const;
    QToolButton* TerminalFoldButton() const { return m_fold; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createPages();
    void createStatusBar();
    void createRibbon();
    void createPanes();
    void fillLanguageMenu();
    void fillThemeMenu();
    void applyTheme(int command);
    void showPage(const PageCommand& page);
    void setPanes(const PaneState& state);
    void resetLayout();
    void restoreWindowLayout();
    void storeWindowLayout();
    void unregisterWindows();

    QWidget* createPage(int windowId, const char* titleKey, QWidget* parent);

    IAppShell* m_app = nullptr;
    CToolRegistry m_tools;
    CPageRegistry m_pages;
    std::unique_ptr<CUiContext> m_ui;
    CRibbonBar* m_ribbon = nullptr;
    CMainView* m_view = nullptr;
    QWidget* m_deviceTree = nullptr;
    QWidget* m_terminal = nullptr;
    QDockWidget* m_devicePane = nullptr;
    QDockWidget* m_outputPane = nullptr;
    QToolButton* m_fold = nullptr; // the terminal's tab while it is folded away
    QLabel* m_status = nullptr;
    QLabel* m_counters = nullptr;
    int m_pageCommand = CMD_PAGE_CONNECT;
    bool m_terminalAutoHide = false;
    QByteArray m_paneLayout; // the panes as the user last arranged them (saveState)
    bool m_closed = false;
};
