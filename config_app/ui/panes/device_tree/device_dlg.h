#pragma once

#include <QWidget>

#include <memory>

#include "hub/events/module.h"
#include "hub/hub_window.h"

class QLabel;
class QPushButton;
class QTreeView;
class QMenu;
class CDeviceListModel;
struct CUiContext;

// The device tree pane (window 106): the local and remote modules by role; a
// double click loads a module into the configuration view.
class CDeviceDlg : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    CDeviceDlg(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;

    // Loads the module of a row (MSG_LOAD_DEVICE).
    void LoadDevice(int handle);
    void DeleteDevice(int handle);
    void ClearRemotes();
    // The context menu of a module's row.
    std::unique_ptr<QMenu> CreateRowMenu(int handle);

    CDeviceListModel* Model() const { return m_model; }
    QTreeView* View() const { return m_view; }
    QPushButton* AddRemoteButton() const { return m_addRemote; }
    QPushButton* ClearRemoteButton() const { return m_clearRemote; }
    QPushButton* NearNetButton() const { return m_nearNet; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onDeviceAdded(const DeviceInfo& info);
    void onDisconnected();
    void openRemoteSearch();
    void showRowMenu(const QPoint& pos);

    CUiContext& m_ui;
    CDeviceListModel* m_model;
    QTreeView* m_view;
    QPushButton* m_addRemote;
    QPushButton* m_clearRemote;
    QPushButton* m_nearNet;
    QLabel* m_emptyTip = nullptr; // shown while the list is empty
};
