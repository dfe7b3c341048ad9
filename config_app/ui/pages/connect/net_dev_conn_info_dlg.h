#pragma once

#include <QDialog>

#include "hub/events/gateway.h"

class QComboBox;
class QLineEdit;

// The temporary connection through a gateway's TCP server: the gateway's address
// and working port, the local address and the serial baud rate. The local port is
// chosen on OK, never the one of the previous connection.
class CNetDevConnInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 4001;

    explicit CNetDevConnInfoDlg(const QString& deviceIp, QWidget* parent = nullptr);

    void accept() override;

    // TCP client parameters (filled by OK) and the baud rate.
    const NetConnectParams& Params() const { return m_params; }
    int BaudRate() const { return m_baudRate; }
    QLineEdit* DeviceIpEdit() const { return m_deviceIp; }
    QComboBox* LocalIpBox() const { return m_localIp; }

    // 10000 plus a random number below 20000, other than `previous`.
    static int NextLocalPort(int previous);

private:
    QLineEdit* m_deviceIp;
    QLineEdit* m_port;
    QComboBox* m_localIp;
    QComboBox* m_baud;
    NetConnectParams m_params;
    int m_baudRate = 0;
};
