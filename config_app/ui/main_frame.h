/*
 * The main window, which is also the IMainFrame and IHubWindow the application drives. Create
 * builds it against the app; hub events arrive through OnHubEvent and commands through OnCommand.
 * The accessors hand out the ribbon, pages, panes and terminal fold button the frame creates.
 * Those pointers are null until they are built. IsClosed reports whether closing has gone through.
 */
#pragma once

#include <QMainWindow>

#include <memory>

#include "app/radio_desk_app.h"
#include "core/hub_window.h"
#include "ui/tool_registry.h"
#include "viewmodel/frame_commands.h"

class QDockWidget;
class QLabel;
class QToolButton;
class CConnectView;
class CDevConfigView;
class CDeviceDlg;
class CMainView;
class COutputDlg;
class CRibbonBar;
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

    bool Create(CRadioDeskApp& app) override;
    void OnHubEvent(int eventId, EventArg arg1, EventArg arg2) override;
    void OnCommand(int command);

    // Starts as CMD_PAGE_CONNECT, the initial value of m_pageCommand.
    int CurrentPageCommand() const { return m_pageCommand; }
    int CurrentPageId() const;
    PaneState Panes() const;
    bool IsClosed() const { return m_closed; }
    QString StatusText() const;
    QString CountersText() const;

    CToolRegistry& Tools() { return m_tools; }
    CRibbonBar* Ribbon() const { return m_ribbon; }
    CMainView* MainView() const { return m_view; }
    CConnectView* ConnectPage() const { return m_connect; }
    CDevConfigView* ConfigPage() const { return m_config; }
    CDeviceDlg* DeviceTree() const { return m_deviceTree; }
    COutputDlg* Terminal() const { return m_terminal; }
    QDockWidget* Pane(int id) const;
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
    void unregisterWindows();

    // Set by Create and null before it.
    CRadioDeskApp* m_app = nullptr;
    CToolRegistry m_tools;
    // Owned by the frame, so it lives exactly as long as the window.
    std::unique_ptr<CUiContext> m_ui;
    // Widgets owned through the Qt parent tree; each stays null until Create builds it.
    CRibbonBar* m_ribbon = nullptr;
    CMainView* m_view = nullptr;
    CConnectView* m_connect = nullptr;
    CDevConfigView* m_config = nullptr;
    CDeviceDlg* m_deviceTree = nullptr;
    COutputDlg* m_terminal = nullptr;
    QDockWidget* m_devicePane = nullptr;
    QDockWidget* m_outputPane = nullptr;
    QToolButton* m_fold = nullptr; // the terminal's tab while it is folded away
    QLabel* m_status = nullptr;
    QLabel* m_counters = nullptr;
    int m_pageCommand = CMD_PAGE_CONNECT;
    bool m_terminalAutoHide = false;
    // Returned by IsClosed.
    bool m_closed = false;
};
