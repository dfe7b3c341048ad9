#pragma once

#include <QDialog>

#include "hub/hub_window.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class CHexNumberEdit;
struct CUiContext;

// The ZigBee network's routes from the local module: detects the route to a node
// (through the network or from the local table), writes a static route, and sends
// test data by unicast or broadcast.
class CRouterDlg : public QDialog, public IHubWindow {
    Q_OBJECT
public:
    explicit CRouterDlg(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;
    void SearchRoute();
    void SetRoute();
    void Send();

    CHexNumberEdit* SearchAddress() const { return m_searchAddress; }
    QRadioButton* LocalSearch() const { return m_local; }
    QTreeWidget* Results() const { return m_results; }
    QPushButton* ClearButton() const { return m_clear; }
    CHexNumberEdit* RouteAddress() const { return m_routeAddress; }
    QLineEdit* HopsEdit() const { return m_hops; }
    QRadioButton* Broadcast() const { return m_broadcast; }
    QRadioButton* Unicast() const { return m_unicast; }
    CHexNumberEdit* SendAddress() const { return m_sendAddress; }
    QLineEdit* DataEdit() const { return m_data; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeSearchGroup();
    QWidget* makeRouteGroup();
    QWidget* makeSendGroup();
    bool checkAddress(const QString& text);

    CUiContext& m_ui;
    CHexNumberEdit* m_searchAddress = nullptr;
    QRadioButton* m_remote = nullptr;
    QRadioButton* m_local = nullptr;
    QTreeWidget* m_results = nullptr;
    QPushButton* m_clear = nullptr;
    CHexNumberEdit* m_routeAddress = nullptr;
    QLineEdit* m_hops = nullptr;
    QRadioButton* m_broadcast = nullptr;
    QRadioButton* m_unicast = nullptr;
    CHexNumberEdit* m_sendAddress = nullptr;
    QLineEdit* m_data = nullptr;
};
