#pragma once

#include <QWidget>

#include <memory>

#include "hub/events/module.h"
#include "hub/hub_window.h"
#include "models/rangetest/range_session.h"
#include "ui/pages/rangetest/range_test_worker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CRangeChartView;
struct CUiContext;

// The range test: settings, start and stop, the figures of the series and its
// chart; a series can be saved, a saved one reopened, two compared. The tests
// run on a worker; their results come back here one by one.
class CRangeTestDlg : public QWidget, public IRangeSeriesSink {
    Q_OBJECT
public:
    CRangeTestDlg(CUiContext& ui, QWidget* parent = nullptr);
    ~CRangeTestDlg() override;

    void OnHubEvent(const HubEvent& event);
    // The start button: starts a series, or asks the running one to stop.
    void StartOrStop();
    // Closing: the series stops and its worker ends.
    void StopAndWait();
    bool IsRunning() const { return m_running; }
    // Running, or its worker not yet ended.
    bool IsBusy() const { return m_running || m_worker->IsRunning(); }

    // The series shown (run or reopened) as a CSV file; false after a box said why.
    bool SaveRun(const QString& path);
    bool OpenRun(const QString& path);
    const RangeSession& Session() const { return m_session; }

    QComboBox* ModeBox() const { return m_mode; }
    QLabel* RemoteText() const { return m_remoteText; }
    QLineEdit* CountEdit() const { return m_count; }
    QRadioButton* ContinuousRadio() const { return m_continuous; }
    QLineEdit* IntervalEdit() const { return m_interval; }
    QLineEdit* TimeoutEdit() const { return m_timeout; }
    QLineEdit* PayloadEdit() const { return m_payload; }
    QLabel* PayloadLength() const { return m_payloadLength; }
    QLineEdit* MinutesEdit() const { return m_minutes; }
    QRadioButton* ShowAllRadio() const { return m_showAll; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* SaveButton() const { return m_save; }
    QLabel* Figure(int which) const { return m_figures[which]; }
    QCheckBox* SeriesBox(int series) const { return m_seriesBoxes[series]; }
    CRangeChartView* Chart() const { return m_chart; }

    // The figures of the result box, in the order of RangeStatistics::Texts.
    enum FigureId { Sent, Received, Lost, LossRate, Success, LocalRssi, RemoteRssi, FigureCount };

private:
    void SeriesStarted() override;
    void PacketTested(const RangePacket& packet) override;
    void SeriesEnded(RangeTestEnd end) override;

    QWidget* buildSettings();
    QWidget* buildResults();
    void connectControls();
    void selectModule(const DeviceInfo& info);
    void rebuildModes();
    void applyMode();
    RangeTestMode mode() const;
    bool readSettings(RangeTestSettings& settings);
    void setControlsEnabled(bool enabled);
    void applyWindow();
    void showFigures();
    void openCompare();
    void warn(const QString& text, QWidget* focus = nullptr);

    CUiContext& m_ui;
    DeviceInfo m_selected; // handle 0: none
    RangeSession m_session;
    bool m_running = false;
    std::unique_ptr<CRangeTestWorker> m_worker;

    QLabel* m_remoteText = nullptr;
    QComboBox* m_mode = nullptr;
    QRadioButton* m_sendTimes = nullptr;
    QLineEdit* m_count = nullptr;
    QRadioButton* m_continuous = nullptr;
    QLineEdit* m_interval = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLineEdit* m_payload = nullptr;
    QLabel* m_payloadLength = nullptr;
    QRadioButton* m_minutesRadio = nullptr;
    QLineEdit* m_minutes = nullptr;
    QRadioButton* m_showAll = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_compare = nullptr;
    QLabel* m_figures[FigureCount] {};
    QCheckBox* m_seriesBoxes[3] {}; // by CRangeChartView::Series
    CRangeChartView* m_chart = nullptr;
};
