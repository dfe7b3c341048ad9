#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "hub/events/module.h"
#include "hub/hub_window.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class CActionBar;
class CPropertyGridModel;
class CPropertyGridView;
struct CUiContext;

// The configuration page (window 103): the loaded module's settings in the grid,
// a description pane, and a toolbar to save, reset, restore and open the tools.
// Ctrl+S saves, F5 reloads, Ctrl+F filters the settings by name; rows changed and
// not saved yet are bold, and leaving them asks first.
class CDevConfigView : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    CDevConfigView(CUiContext& ui, QWidget* parent = nullptr);
    ~CDevConfigView() override;

    void OnHubEvent(const HubEvent& event) override;
    void OnCommand(int command);
    // Command 126 (Ctrl+S): the grid's rows as edited go with MSG_SAVE_CONFIG.
    void Save();
    // F5: the module shown, read again (after asking about unsaved edits).
    void Reload();

    CPropertyGridModel* Model() const { return m_model; }
    CPropertyGridView* Grid() const { return m_grid; }
    QLabel* CaptionBar() const { return m_caption; }
    QLabel* DescriptionPane() const { return m_description; }
    // Shown over the grid while its rows were never read from the module.
    QLabel* NotLoadedNotice() const { return m_notice; }
    QLineEdit* Filter() const { return m_filter; }
    QAction* Action(int command) const;

private:
    QHBoxLayout* buildCaptionRow();
    void buildToolBar();
    bool confirmLeave();
    void applyFilter();
    void applyFilter(const QModelIndex& index, const QString& filter);
    void onDeviceLoaded(const DeviceInfo& info, const std::vector<PropItem>& items);
    void onCleared();
    void showLoadState();
    void updateToolBar(const DeviceInfo& info);
    void showDescription(const QModelIndex& index);
    void setToolVisible(int command, bool visible);
    template <int EventId> bool askThenBroadcast(const char* questionKey);

    CUiContext& m_ui;
    QLabel* m_caption;
    QLineEdit* m_filter;
    CActionBar* m_toolBar;
    QLabel* m_notice;
    CPropertyGridModel* m_model;
    CPropertyGridView* m_grid;
    QLabel* m_description;
    std::map<int, QAction*> m_actions;
    QAction* m_reload = nullptr;
    DeviceInfo m_loaded; // the module shown (handle 0: the offline set)
};
