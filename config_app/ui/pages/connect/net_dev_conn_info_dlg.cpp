/*
 * Collects the settings of a TCP client connection to a device's TCP server, plus a serial baud
 * rate. The form widgets are read only in accept(). It fills a NetConnectParams with a fixed TCP
 * flag and timeout, draws a fresh local port and then closes the dialog, so Params() and
 * BaudRate() hold values only after OK. The work-mode box offers a single entry and is never read.
 */
#include "ui/pages/connect/net_dev_conn_info_dlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>
#include <random>

#include "ui/widgets/local_addresses.h"

namespace {

constexpr int kBaudRates[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800 };
// Index into kBaudRates, so it must stay below its ten entries.
constexpr int kDefaultBaudIndex = 7; // 115200
constexpr int kFirstLocalPort = 10000;
// Local ports therefore run from 10000 to 29999.
constexpr int kLocalPortSpread = 20000;
constexpr int kTimeoutMs = 3000;

// The captions of this dialog are not translated.
const char* const kNote
    = "注意：\n1. 确保设置的设备IP地址与本机IP位于同一网段；\n2. 设置的串口波特率必须与ZigBee的波特率一致；\n"
      "3. 连接ZigBee时会临时修改设备以太网参数，以确保连接成功，断开连接时会清除临时参数的修改。";

// Shared by every dialog of this process, so two connections in a row get different local ports
// even from separate dialog instances. It starts at zero, which NextLocalPort never returns.
int lastLocalPort = 0; // of this process; UI thread only

} // namespace

CNetDevConnInfoDlg::CNetDevConnInfoDlg(const QString& deviceIp, QWidget* parent)
    : QDialog(parent)
    , m_deviceIp(new QLineEdit(deviceIp, this))
    , m_port(new QLineEdit(QString::number(kDefaultPort), this))
    , m_localIp(new QComboBox(this))
    , m_baud(new QComboBox(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* mode = new QComboBox(this);
    mode->addItem(QStringLiteral("TCP Server"));
    form->addRow(QStringLiteral("工作模式"), mode);
    form->addRow(QStringLiteral("设备IP"), m_deviceIp);
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    form->addRow(QStringLiteral("设备端口"), m_port);
    m_localIp->addItems(LocalIpv4Addresses());
    // Editable, so currentText() may hold an address typed by hand that is not in the list.
    m_localIp->setEditable(true);
    form->addRow(QStringLiteral("本机IP"), m_localIp);
    for (int baud : kBaudRates)
        m_baud->addItem(QString::number(baud));
    m_baud->setCurrentIndex(kDefaultBaudIndex);
    form->addRow(QStringLiteral("波特率"), m_baud);
    layout->addLayout(form);
    auto* note = new QLabel(QString::fromUtf8(kNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("连接"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CNetDevConnInfoDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CNetDevConnInfoDlg::reject);
}

int CNetDevConnInfoDlg::NextLocalPort(int previous)
{
    // Seeded once, on the first call, from wall-clock seconds. Being static, later calls continue
    // the same sequence.
    static std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
    int port = previous;
    // Draws again while the result equals the previous port. For example, after 10000 the next
    // call can return any port in range except 10000.
    while (port == previous)
        port = kFirstLocalPort + static_cast<int>(random() % kLocalPortSpread);
    return port;
}

void CNetDevConnInfoDlg::accept()
{
    m_params.tcp = 1;
    // Passing the text through QHostAddress stores the address in its normalised form.
    m_params.remoteAddress = QHostAddress(m_deviceIp->text().trimmed()).toString();
    m_params.remotePort = m_port->text().toInt();
    m_params.localAddress = m_localIp->currentText();
    // A new port is drawn on every OK, including a second connection made with the same dialog.
    lastLocalPort = NextLocalPort(lastLocalPort);
    m_params.localPort = lastLocalPort;
    m_params.timeoutMs = kTimeoutMs;
    m_baudRate = m_baud->currentText().toInt();
    QDialog::accept();
}
