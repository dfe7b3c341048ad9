#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hub/events/topology.h"
#include "topology/lqi_levels.h"
#include "topology/topology_scan.h"

class QCheckBox;
class QKeyEvent;
class QLayout;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class CHexEdit;
class CPositionStore;
class CTopologyGraph;
class CTopologySearch;
class CTopologyTableModel;
struct CUiContext;
struct DeviceInfo;

// The topology page's controls: the search (broadcast or one address, on a
// worker, stoppable at any time), the graph and the grouped table on two tabs,
// LQI levels and link filter, highlight and route, background picture,
// comparison of two scans, automatic layout and the exports. Node places are
// kept per network and restored at the next scan.
class CTopologyDlg : public QWidget {
    Q_OBJECT
public:
    // Chooses a file: save or open, the caption, the filter ("BMP(*.bmp)"...),
    // the default suffix. Empty when cancelled. Tests replace the dialogs.
    using FileChooser = std::function<QString(bool save, const QString& filter, const QString& suffix)>;

    explicit CTopologyDlg(CUiContext& ui, QWidget* parent = nullptr);
    ~CTopologyDlg() override;

    // --- hub events (UI thread)
    void OnResult(const std::vector<TopologyNodeInfo>& nodes);
    // The local module's network names the saved node places.
    void OnDeviceLoaded(const DeviceInfo& info);
    void OnClosing();

    // --- the buttons
    void SearchOrStop();
    void ClearAll();
    void AutoLayout();
    void HighlightAddress();
    void HighlightRoute();
    void OpenLqiLevels();

    // --- menu actions; false (after telling the user) on failure
    bool ExportImage(const QString& path, const char* format);
    bool ExportTable(const QString& path);
    bool ExportText(const QString& path, const QByteArray& contents);
    void SetBackground(const QString& path);
    bool SaveScan(const QString& path);
    bool CompareWithPrevious();
    bool CompareWithFile(const QString& path);
    void ClearMarks();

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Where node places are kept (default: the user's data folder).
    void SetPositionFile(const QString& path);
    QString NetworkName() const { return m_network; }

    bool Searching() const { return m_searching; }
    const TopologyScan& LastScan() const { return m_lastScan; }
    const LqiLevels& Levels() const { return m_levels; }
    CTopologyGraph* Graph() const { return m_graph; }
    CTopologyTableModel* Table() const { return m_table; }
    QTreeView* TableView() const { return m_tableView; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* SearchButton() const { return m_search; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* LayoutButton() const { return m_layout; }
    QPushButton* HelpButton() const { return m_help; }
    QRadioButton* ByAddressRadio() const { return m_byAddress; }
    CHexEdit* AddressEdit() const { return m_address; }
    CHexEdit* HighlightEdit() const { return m_highlightAddress; }
    QLineEdit* TimeoutEdit() const { return m_timeout; }
    QProgressBar* Progress() const { return m_progress; }
    QCheckBox* ShowAddressBox() const { return m_showAddress; }
    QCheckBox* ShowLqiBox() const { return m_showLqi; }
    QMenu* BackgroundMenu() const { return m_backgroundMenu; }
    QMenu* ExportMenu() const { return m_exportMenu; }
    QMenu* CompareMenu() const { return m_compareMenu; }
    QMenu* LinksMenu() const { return m_linksMenu; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    QLayout* buildSearchRow();
    QLayout* buildViewRow();
    void buildTable();
    void buildMenus();
    // A menu entry that asks where to save ("BMP" gives the filter and suffix) and saves there.
    void addSaveAction(QMenu* menu, const char* key, const char* type, const std::function<void(const QString&)>& save);
    void connectControls();
    void setSearching(bool searching);
    void onSearchEnded();
    void rememberPositions();
    CPositionStore& positionStore();
    void showResultOf(bool ok, const QString& error);
    bool compareWith(const TopologyScan& before);
    QString chooseFile(bool save, const QString& filter, const QString& suffix);

    CUiContext& m_ui;
    LqiLevels m_levels;
    TopologyScan m_lastScan;
    TopologyScan m_previousScan;
    bool m_haveLastScan = false;
    bool m_havePreviousScan = false;
    bool m_searching = false;
    std::unique_ptr<CTopologySearch> m_worker;
    QTimer m_stopRepeat; // a stop asked while the search starts is asked again until it ends
    QString m_network = QStringLiteral("default");
    QString m_positionFile;
    std::unique_ptr<CPositionStore> m_positions;
    FileChooser m_chooseFile;

    QRadioButton* m_broadcast = nullptr;
    QRadioButton* m_byAddress = nullptr;
    CHexEdit* m_address = nullptr;
    QLineEdit* m_timeout = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_clear = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_showAddress = nullptr;
    QCheckBox* m_showLqi = nullptr;
    QPushButton* m_lqiLevels = nullptr;
    QPushButton* m_links = nullptr;
    QPushButton* m_background = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_compare = nullptr;
    CHexEdit* m_highlightAddress = nullptr;
    QPushButton* m_highlight = nullptr;
    QPushButton* m_route = nullptr;
    QPushButton* m_layout = nullptr;
    QPushButton* m_help = nullptr;
    QMenu* m_backgroundMenu = nullptr;
    QMenu* m_exportMenu = nullptr;
    QMenu* m_compareMenu = nullptr;
    QMenu* m_linksMenu = nullptr;
    QTabWidget* m_tabs = nullptr;
    CTopologyGraph* m_graph = nullptr;
    CTopologyTableModel* m_table = nullptr;
    QTreeView* m_tableView = nullptr;
};
