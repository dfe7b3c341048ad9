#pragma once

#include <QWidget>

#include "hub/hub_window.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class CMenuEdit;
struct CUiContext;

// The serial page: device kind, port and line settings, open/close, connect.
class CConnectDlg : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    CConnectDlg(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;

    // Rebuilds the port list and selects its last entry.
    void RefreshPorts();
    // Fills in a port path (also one the list does not know) and selects it.
    void SetPort(const QString& path);
    void OpenOrClose();
    void ConnectDevice();
    bool IsPortOpen() const { return m_portOpen; }

    // For tests and start-up options.
    QButtonGroup* KindButtons() const { return m_kinds; }
    QComboBox* PortBox() const { return m_port; }
    QComboBox* BaudBox() const { return m_baud; }
    CMenuEdit* TimeoutEdit() const { return m_timeout; }
    CMenuEdit* CharTimeoutEdit() const { return m_charTimeout; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* ConnectButton() const { return m_connect; }
    QLabel* StatusLine() const { return m_status; }

signals:
    void connectedChanged(bool connected);
    void configPageRequested(int command);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildSettings(class QGridLayout* grid);
    void onKindClicked(int kind);
    void onStatusText(const QString& text, int value);
    void setStatus(const QString& text, bool error);
    void updateControls();
    void restoreSettings();
    void storeSettings();

    CUiContext& m_ui;
    QButtonGroup* m_kinds = nullptr;
    QComboBox* m_port = nullptr;
    QToolButton* m_refresh = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_parity = nullptr;
    CMenuEdit* m_timeout = nullptr;
    CMenuEdit* m_charTimeout = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_connect = nullptr;
    QLabel* m_status = nullptr;
    bool m_portOpen = false;
};
