#pragma once

#include <atomic>
#include <memory>

#include "hub/hub_window.h"
#include "ui/widgets/guarded_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class CChannelSelWnd;
class CChannelSweep;
struct CUiContext;

// Adds a remote module by hand, or searches the checked channels for the
// modules of the local module's network; found modules go to the device tree.
class CDevSearchDlg : public CGuardedDialog, public IHubWindow {
    Q_OBJECT
public:
    // networkId and channel describe the local module.
    CDevSearchDlg(CUiContext& ui, const QString& networkId, int channel, QWidget* parent = nullptr);
    ~CDevSearchDlg() override;

    void OnHubEvent(const HubEvent& event) override;
    void AddManually();
    // Starts a search, or asks the running one to stop after its channel.
    void SearchOrStop();
    bool IsSearching() const { return m_searching; }

    QComboBox* ChannelBox() const { return m_channel; }
    QComboBox* RateBox() const { return m_rate; }
    QLineEdit* AddressEdit() const { return m_address; }
    QCheckBox* SelectAllBox() const { return m_selectAll; }
    CChannelSelWnd* Channels() const { return m_channels; }
    QRadioButton* RateRadio(int level) const { return m_rateRadios[level - 1]; }
    QLineEdit* TimeoutEdit() const { return m_timeout; }
    QLabel* StatusText() const { return m_status; }
    QPushButton* SearchButton() const { return m_search; }

protected:
    bool RefuseClose() override;

private:
    QWidget* buildManualAdd(const QString& networkId);
    QWidget* buildSearch();
    void applyModule(int channel);
    int rateLevel() const;
    void searchStarted();
    void searchEnded();

    CUiContext& m_ui;
    const QString m_networkId;
    std::unique_ptr<CChannelSweep> m_sweep;
    bool m_searching = false;
    std::atomic<int> m_found { 0 }; // added up by the worker
    int m_searchRate = 0; // of the running search
    int m_searchTimeoutMs = 0;

    QComboBox* m_channel = nullptr;
    QComboBox* m_rate = nullptr;
    QLineEdit* m_address = nullptr;
    QCheckBox* m_selectAll = nullptr;
    CChannelSelWnd* m_channels = nullptr;
    QRadioButton* m_rateRadios[10] {};
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_timeout = nullptr;
    QPushButton* m_search = nullptr;
};
