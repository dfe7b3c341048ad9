#pragma once

#include <QDialog>

#include <optional>

#include "models/rangetest/range_packet.h"

class QChart;
class QLabel;
class QTableWidget;
class QValueAxis;
struct CUiContext;

// Two saved runs side by side, before and after (an antenna moved): their
// figures with the change, and both charts over the time since each run began.
class CRangeCompareDlg : public QDialog {
    Q_OBJECT
public:
    enum Side { Before, After };

    CRangeCompareDlg(CUiContext& ui, QWidget* parent = nullptr);

    // False after a box said why; the other side stays.
    bool LoadRun(Side side, const QString& path);

    QTableWidget* Table() const { return m_table; }
    QChart* OverlayChart() const { return m_chart; }

private:
    void refresh();
    void fillTable();
    void fillChart();
    QString figureCaption(const QString& key) const;

    CUiContext& m_ui;
    std::optional<RangeRun> m_runs[2];
    QLabel* m_paths[2] {};
    QTableWidget* m_table;
    QChart* m_chart;
    QValueAxis* m_timeAxis;
    QValueAxis* m_rssiAxis;
    QValueAxis* m_percentAxis;
};
