// The topology page's menus: background picture, exports, scan comparison, the
// link filter, and the node places kept per network.
#include "ui/pages/topology/topology_dlg.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

#include "foundation/messenger.h"
#include "topology/position_store.h"
#include "topology/topology_diff.h"
#include "topology/topology_export.h"
#include "topology/topology_file.h"
#include "topology/topology_table_model.h"
#include "ui/pages/topology/topology_graph_view.h"
#include "ui/shell/ui_context.h"

namespace {

// LQI steps a link may wander between two scans and still count as unchanged.
constexpr int kCompareLqiTolerance = 10;

// The background import's open filter; kScanFilter below is what the compare-with-file entry
// offers.
const QString kImageFilter = QStringLiteral("PNG(*.png);;JPG(*.jpg);;BMP(*.bmp);;All File(*.*)");
const QString kScanFilter = QStringLiteral("JSON(*.json);;All File(*.*)");

} // namespace

// The chooser set by SetFileChooser wins when present; otherwise opening uses Qt's plain open
// dialog, and saving builds its own dialog so it can set the default suffix and start with the
// name "topology". An empty string means cancelled, and the menu entries here then do nothing.
QString CTopologyDlg::chooseFile(bool save, const QString& filter, const QString& suffix)
{
    if (m_chooseFile)
        return m_chooseFile(save, filter, suffix);
    if (!save)
        return QFileDialog::getOpenFileName(this, {}, {}, filter);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(QStringLiteral("topology"));
    // value(0) gives an empty string instead of failing if no file is in the list.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void CTopologyDlg::addSaveAction(
    QMenu* menu, const char* key, const char* type, const std::function<void(const QString&)>& save)
{
    // The lambda keeps the raw type pointer, so type must live as long as the menu; the string
    // literals passed below do. Example: type "CSV" gives suffix "csv" and filter "CSV(*.csv);;All
    // File(*.*)".
    menu->addAction(m_ui.text(key), this, [this, type, save] {
        const QString suffix = QString::fromLatin1(type).toLower();
        const QString filter = QStringLiteral("%1(*.%2);;All File(*.*)").arg(QLatin1String(type), suffix);
        if (const QString path = chooseFile(true, filter, suffix); !path.isEmpty())
            save(path);
    });
}

// Each entry only gathers a path and then calls the public action, so the actions hold all the
// work and can be called without any dialog.
void CTopologyDlg::buildMenus()
{
    m_backgroundMenu = new QMenu(this);
    m_backgroundMenu->addAction(m_ui.text("menu_import_image"), this, [this] {
        if (const QString path = chooseFile(false, kImageFilter, {}); !path.isEmpty())
            SetBackground(path);
    });
    // An empty path removes the picture.
    m_backgroundMenu->addAction(m_ui.text("menu_clear_image"), this, [this] { SetBackground({}); });

    m_exportMenu = new QMenu(this);
    addSaveAction(m_exportMenu, "menu_export_image", "BMP", [this](const QString& path) { ExportImage(path, "BMP"); });
    addSaveAction(m_exportMenu, "menu_export_table", "CSV", [this](const QString& path) { ExportTable(path); });
    addSaveAction(m_exportMenu, "menu_export_png", "PNG", [this](const QString& path) { ExportImage(path, "PNG"); });
    // The SVG text carries the renderer's background picture along with the graph; the DOT text
    // below is built from the model alone.
    addSaveAction(m_exportMenu, "menu_export_svg", "SVG", [this](const QString& path) {
        ExportText(path, graphToSvg(m_graph->Model(), m_graph->Renderer().background()));
    });
    addSaveAction(m_exportMenu, "menu_export_dot", "DOT",
        [this](const QString& path) { ExportText(path, graphToDot(m_graph->Model())); });

    m_compareMenu = new QMenu(this);
    m_compareMenu->addAction(m_ui.text("menu_compare_previous"), this, [this] { CompareWithPrevious(); });
    m_compareMenu->addAction(m_ui.text("menu_compare_file"), this, [this] {
        if (const QString path = chooseFile(false, kScanFilter, {}); !path.isEmpty())
            CompareWithFile(path);
    });
    addSaveAction(m_compareMenu, "menu_save_scan", "JSON", [this](const QString& path) { SaveScan(path); });
    m_compareMenu->addAction(m_ui.text("menu_clear_marks"), this, &CTopologyDlg::ClearMarks);

    m_linksMenu = new QMenu(this);
    // One checkable entry per LQI band; the index doubles as the LqiBand value, so bandKeys must
    // keep the enum's order and kLqiBandCount entries. All entries start checked, and each toggle
    // passes the new state to the graph, which repaints.
    const char* const bandKeys[kLqiBandCount] = { "weak", "medium", "strong" };
    for (int band = 0; band < kLqiBandCount; ++band) {
        QAction* action = m_linksMenu->addAction(m_ui.text(bandKeys[band]));
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, this,
            [this, band](bool shown) { m_graph->SetBandShown(static_cast<LqiBand>(band), shown); });
    }
}

// Shared by the image and text exports: information on success, otherwise a warning with the error
// text on its own line.
void CTopologyDlg::showResultOf(bool ok, const QString& error)
{
    if (ok)
        m_ui.messenger.ShowMessage(m_ui.text("tip_export_success"), {}, MessageIcon::Information);
    else
        m_ui.messenger.ShowMessage(
            m_ui.text("tip_export_failed") + QLatin1Char('\n') + error, {}, MessageIcon::Warning);
}

bool CTopologyDlg::ExportImage(const QString& path, const char* format)
{
    QString error;
    // format is a Qt image format name such as "BMP" or "PNG"; the renderer fills error when
    // writing fails.
    const bool ok = m_graph->Renderer().exportImage(path, format, &error);
    showResultOf(ok, error);
    return ok;
}

bool CTopologyDlg::ExportText(const QString& path, const QByteArray& contents)
{
    QString error;
    const bool ok = saveFileSafely(path, contents, &error);
    showResultOf(ok, error);
    return ok;
}

bool CTopologyDlg::ExportTable(const QString& path)
{
    QString error;
    // A failure message names the file path rather than the error text filled in by exportCsv.
    if (!m_table->table().exportCsv(path, &error)) {
        m_ui.messenger.ShowMessage(
            m_ui.text("tip_open_file_failed") + QLatin1Char('\n') + path, {}, MessageIcon::Warning);
        return false;
    }
    m_ui.messenger.ShowMessage(m_ui.text("tip_export_success"), {}, MessageIcon::Information);
    return true;
}

void CTopologyDlg::SetBackground(const QString& path)
{
    m_graph->SetBackground(path); // an unreadable picture is simply not drawn
}

bool CTopologyDlg::SaveScan(const QString& path)
{
    // Without a last scan, a warning is shown and nothing is written. Otherwise the scan goes out
    // as JSON through ExportText, the same form that CompareWithFile reads back with scanFromJson.
    if (!m_haveLastScan) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_compare_no_scan"), {}, MessageIcon::Warning);
        return false;
    }
    return ExportText(path, scanToJson(m_lastScan));
}

bool CTopologyDlg::compareWith(const TopologyScan& before)
{
    // before is the older side and m_lastScan the newer; links whose LQI moves within
    // kCompareLqiTolerance (10) count as unchanged rather than changed.
    const ScanDiff diff = diffScans(before, m_lastScan, kCompareLqiTolerance);
    const NodePositions saved = positionStore().positions(m_network);
    // Earlier marks are cleared first, so only this comparison's differences show; the network's
    // saved places go to the graph along with the diff.
    m_graph->ClearMarks();
    m_graph->MarkDifferences(diff, &saved);
    m_tabs->setCurrentWidget(m_graph);
    // The five counts fill the text's placeholders in this order: added nodes, lost nodes, added
    // links, lost links, changed links.
    m_ui.messenger.ShowMessage(m_ui.text("tip_compare_result")
                                   .arg(diff.addedNodes.size())
                                   .arg(diff.lostNodes.size())
                                   .arg(diff.addedLinks.size())
                                   .arg(diff.lostLinks.size())
                                   .arg(diff.changedLinks.size()),
        {}, MessageIcon::Information);
    return true;
}

bool CTopologyDlg::CompareWithPrevious()
{
    // Compares with the scan kept before the last one, and warns and returns false when there is
    // none.
    if (!m_havePreviousScan) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_compare_no_scan"), {}, MessageIcon::Warning);
        return false;
    }
    return compareWith(m_previousScan);
}

bool CTopologyDlg::CompareWithFile(const QString& path)
{
    QFile file(path);
    // Three checks come in turn: no last scan, a file that won't open, content that isn't a scan.
    // Each warns and returns false before any marks change.
    if (!m_haveLastScan) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_compare_no_scan"), {}, MessageIcon::Warning);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui.messenger.ShowMessage(
            m_ui.text("tip_open_file_failed") + QLatin1Char('\n') + path, {}, MessageIcon::Warning);
        return false;
    }
    // scanFromJson signals failure with an empty scan plus an error text, which is shown to the
    // user.
    const ScanReadResult read = scanFromJson(file.readAll());
    if (!read.scan) {
        m_ui.messenger.ShowMessage(
            m_ui.text("tip_scan_file_bad") + QLatin1Char('\n') + read.error, {}, MessageIcon::Warning);
        return false;
    }
    return compareWith(*read.scan);
}

void CTopologyDlg::ClearMarks()
{
    m_graph->ClearMarks();
}

void CTopologyDlg::SetPositionFile(const QString& path)
{
    m_positionFile = path;
    // The old store is dropped, so the next positionStore() call loads from the new file.
    m_positions.reset();
}

CPositionStore& CTopologyDlg::positionStore()
{
    // The store is built lazily on first use. With no file set, it falls back to
    // topology_places.json in the app data folder, creating that folder if needed.
    if (!m_positions) {
        if (m_positionFile.isEmpty()) {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(folder);
            m_positionFile = folder + QStringLiteral("/topology_places.json");
        }
        m_positions = std::make_unique<CPositionStore>(m_positionFile);
        QString error;
        m_positions->load(&error); // an unreadable file is kept aside on the next save
    }
    return *m_positions;
}

void CTopologyDlg::rememberPositions()
{
    CPositionStore& store = positionStore();
    // Places are filed under m_network, which is "default" until a loaded device's network name
    // replaces it; the store is written at once.
    store.remember(m_network, m_graph->Model().positions());
    QString error;
    store.save(&error); // places are a convenience: a failed save costs only them
}
