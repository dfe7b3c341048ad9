#pragma once

#include <memory>
#include <vector>

#include "hub/events/network.h"
#include "hub/hub_window.h"
#include "ui/widgets/guarded_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class CChannelSweep;
struct CUiContext;

// Scans the ZigBee channels for networks around the local module, lists them
// grouped by network and channel, and moves the local module into one.
class CNearNetworkDlg : public CGuardedDialog, public IHubWindow {
    Q_OBJECT
public:
    explicit CNearNetworkDlg(CUiContext& ui, QWidget* parent = nullptr);
    ~CNearNetworkDlg() override;

    void OnHubEvent(const HubEvent& event) override;
    // Starts a scan, or asks the running one to stop after its channel.
    void SearchOrStop();
    void Join();
    bool IsSearching() const { return m_searching; }

    QCheckBox* ChannelBox(int channel) const { return m_channelBoxes[channel - 11]; }
    QCheckBox* SelectAllBox() const { return m_selectAll; }
    QComboBox* ScanTimeBox() const { return m_scanTime; }
    QLabel* StatusText() const { return m_status; }
    QPushButton* SearchButton() const { return m_search; }
    QPushButton* JoinButton() const { return m_join; }
    QTreeWidget* NetworkList() const { return m_list; }
    const std::vector<NearNetRecord>& Records() const { return m_records; }

protected:
    bool RefuseClose() override;

private:
    void addRecord(const NearNetRecord& record);
    void searchStarted();
    void searchEnded();

    CUiContext& m_ui;
    std::unique_ptr<CChannelSweep> m_sweep;
    bool m_searching = false;
    int m_scanTimeMs = 0; // of the running scan
    std::vector<NearNetRecord> m_records; // in the order found

    QCheckBox* m_selectAll = nullptr;
    QCheckBox* m_channelBoxes[16] {};
    QComboBox* m_scanTime = nullptr;
    QPushButton* m_search = nullptr;
    QLabel* m_status = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_emptyTip = nullptr;
    QPushButton* m_join = nullptr;
};
