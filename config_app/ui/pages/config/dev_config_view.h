#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "hub/events/module.h"
#include "hub/hub_window.h"

class QAction;
class QLabel;
class QToolBar;
class CPropertyGridModel;
class CPropertyGridView;
struct CUiContext;

// The configuration page (window 103): the loaded module's settings in the grid,
// a description pane, and a toolbar to save, reset, restore and open the tools.
class CDevConfigView : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    CDevConfigView(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;
    void OnCommand(int command);
    // Command 126: the grid's rows as edited go with MSG_SAVE_CONFIG.
    void Save();

    CPropertyGridModel* Model() const { return m_model; }
    CPropertyGridView* Grid() const { return m_grid; }
    QLabel* CaptionBar() const { return m_caption; }
    QLabel* DescriptionPane() const { return m_description; }
    // Shown over the grid while its rows were never read from the module.
    QLabel* NotLoadedNotice() const { return m_notice; }
    QAction* Action(int command) const;

private:
    void buildToolBar();
    void onDeviceLoaded(const DeviceInfo& info, const std::vector<PropItem>& items);
    void onCleared();
    void showLoadState();
    void updateToolBar(const DeviceInfo& info);
    void showDescription(const QModelIndex& index);
    void setToolVisible(int command, bool visible);
    template <int EventId> bool askThenBroadcast(const char* questionKey);

    CUiContext& m_ui;
    QLabel* m_caption;
    QToolBar* m_toolBar;
    QLabel* m_notice;
    CPropertyGridModel* m_model;
    CPropertyGridView* m_grid;
    QLabel* m_description;
    std::map<int, QAction*> m_actions;
};
