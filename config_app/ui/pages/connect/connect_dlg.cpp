/*
 * Builds the serial connection page: a device-kind radio group, an editable port list and six line
 * settings in a grid, plus open/close and connect buttons and a link that asks for the
 * configuration page. Opening checks the form with CheckSerialForm and broadcasts MSG_OPEN_COM or
 * MSG_CLOSE_COM on the hub. The port state comes back as MSG_STATUS_TEXT, which sets m_portOpen,
 * locks or unlocks the settings and, on a change from closed to open, stores them in QSettings.
 * The constructor restores those stored settings, so the page comes back with the last port that
 * opened.
 */
#include "ui/pages/connect/connect_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/messenger.h"
#include "hub/events/connection.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "models/module/serial_form.h"
#include "models/shell/frame_commands.h"
#include "ui/shell/icon_ids.h"
#include "ui/shell/icons.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"
#include "ui/widgets/menu_edit.h"

namespace {

// Offered in this order; setCurrentText later picks an entry by its text, so a stored rate missing
// from this list leaves the selection unchanged.
constexpr int kBaudRates[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800 };
constexpr int kDefaultBaudRate = 115200;
const QColor kErrorColour(200, 0, 0);

struct KindButton {
    int kind;
    const char* caption; // product names, not translated
};
// The kind value is also the button id in m_kinds, so checkedId() and button(kind) map directly
// between radio buttons and device kinds.
constexpr KindButton kKindButtons[]
    = { { DEV_KIND_ZIGBEE, "ZigBee" }, { DEV_KIND_LORA, "LoRa" }, { DEV_KIND_TRM57X, "TRM57x" } };

QLabel* caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

} // namespace

CConnectDlg::CConnectDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Must run before the connects below, because buildSettings creates m_refresh and m_kinds,
    // which are still null until then.
    buildSettings(grid);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    m_open = new QPushButton(m_ui.text("btn_com_open"), this);
    m_connect = new QPushButton(m_ui.text("btn_conn_dev"), this);
    buttons->addWidget(m_open);
    buttons->addWidget(m_connect);
    layout->addLayout(buttons);

    auto* link
        = new QLabel(QStringLiteral("<a href=\"config\">%1</a>").arg(m_ui.text("menu_config").toHtmlEscaped()), this);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    layout->addWidget(link);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("status1049"));
    layout->addWidget(m_status);
    layout->addStretch(1);

    connect(m_open, &QPushButton::clicked, this, &CConnectDlg::OpenOrClose);
    connect(m_connect, &QPushButton::clicked, this, &CConnectDlg::ConnectDevice);
    connect(m_refresh, &QToolButton::clicked, this, &CConnectDlg::RefreshPorts);
    connect(link, &QLabel::linkActivated, this, [this] { emit configPageRequested(CMD_PAGE_CONFIG); });
    connect(m_kinds, &QButtonGroup::idClicked, this, &CConnectDlg::onKindClicked);

    // The hub starts on ZigBee to match the radio checked in buildSettings; restoreSettings may
    // replace both with the stored kind.
    m_ui.hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    RefreshPorts();
    restoreSettings();
    // Runs last so the button texts and enabled states follow m_portOpen, which is false at this
    // point.
    updateControls();
}

// The settings of the last port that opened, as the user left them.
void CConnectDlg::restoreSettings()
{
    // A missing "Serial/port" key means nothing was ever stored, because storeSettings writes
    // every key at once.
    if (m_ui.settings == nullptr || !m_ui.settings->contains(QStringLiteral("Serial/port")))
        return;
    QSettings& settings = *m_ui.settings;
    const DeviceKind kind = DeviceKindFrom(settings.value(QStringLiteral("Serial/kind")).toInt());
    // DEV_KIND_NONE from an unknown stored value keeps the ZigBee default rather than unchecking
    // every radio.
    if (kind != DEV_KIND_NONE) {
        m_kinds->button(kind)->setChecked(true);
        m_ui.hub.SetDeviceKind(kind);
    }
    SetPort(settings.value(QStringLiteral("Serial/port")).toString());
    // Each read falls back to the widget's current value, so a missing key leaves the default
    // built in buildSettings, such as 115200 baud or 2000 in the timeout field.
    m_baud->setCurrentText(settings.value(QStringLiteral("Serial/baudRate"), m_baud->currentText()).toString());
    m_stopBits->setCurrentIndex(settings.value(QStringLiteral("Serial/stopBits"), 0).toInt());
    m_parity->setCurrentIndex(settings.value(QStringLiteral("Serial/parity"), 0).toInt());
    m_timeout->setText(settings.value(QStringLiteral("Serial/timeout"), m_timeout->text()).toString());
    m_charTimeout->setText(settings.value(QStringLiteral("Serial/charTimeout"), m_charTimeout->text()).toString());
}

// Called only from onStatusText when the port goes from closed to open, so settings that failed to
// open a port are never saved.
void CConnectDlg::storeSettings()
{
    if (m_ui.settings == nullptr)
        return;
    QSettings& settings = *m_ui.settings;
    settings.setValue(QStringLiteral("Serial/kind"), m_kinds->checkedId());
    settings.setValue(QStringLiteral("Serial/port"), m_port->currentText());
    settings.setValue(QStringLiteral("Serial/baudRate"), m_baud->currentText());
    settings.setValue(QStringLiteral("Serial/stopBits"), m_stopBits->currentIndex());
    settings.setValue(QStringLiteral("Serial/parity"), m_parity->currentIndex());
    settings.setValue(QStringLiteral("Serial/timeout"), m_timeout->text());
    settings.setValue(QStringLiteral("Serial/charTimeout"), m_charTimeout->text());
}

void CConnectDlg::buildSettings(QGridLayout* grid)
{
    // Rows: 0 holds the kind radios, 1 the port box and refresh button, and 2 to 7 the six line
    // settings, each spanning columns 1 and 2.
    int row = 0;
    grid->addWidget(caption(m_ui.text("conn_dev_type"), this), row, 0);
    auto* kindRow = new QHBoxLayout;
    m_kinds = new QButtonGroup(this);
    for (const KindButton& k : kKindButtons) {
        auto* radio = new QRadioButton(QString::fromLatin1(k.caption), this);
        m_kinds->addButton(radio, k.kind);
        kindRow->addWidget(radio);
    }
    m_kinds->button(DEV_KIND_ZIGBEE)->setChecked(true);
    grid->addLayout(kindRow, row++, 1, 1, 2);

    grid->addWidget(caption(m_ui.text("com_port"), this), row, 0);
    m_port = new QComboBox(this);
    m_port->setEditable(true); // a path such as /tmp/radio0 can be typed
    m_port->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(m_port, row, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setIcon(AppIcon(ICON_REFRESH_PORTS));
    m_refresh->setToolTip(m_ui.text("refresh"));
    grid->addWidget(m_refresh, row++, 2);

    m_baud = new QComboBox(this);
    for (int rate : kBaudRates)
        m_baud->addItem(QString::number(rate));
    m_baud->setCurrentText(QString::number(kDefaultBaudRate));
    m_dataBits = new QComboBox(this);
    m_dataBits->addItem(QStringLiteral("8"));
    m_stopBits = new QComboBox(this);
    m_stopBits->addItems({ QStringLiteral("1"), QStringLiteral("2") });
    m_parity = new QComboBox(this);
    m_parity->addItems({ m_ui.text("com_parity_none"), m_ui.text("com_parity_odd"), m_ui.text("com_parity_even") });
    m_timeout = new CMenuEdit(m_ui, this);
    m_timeout->setText(QStringLiteral("2000"));
    m_charTimeout = new CMenuEdit(m_ui, this);
    m_charTimeout->setText(QStringLiteral("20"));
    const std::pair<const char*, QWidget*> settings[]
        = { { "com_baudrate", m_baud }, { "com_bytesize", m_dataBits }, { "com_stopbit", m_stopBits },
              { "com_parity", m_parity }, { "com_timeout", m_timeout }, { "com_char_timeout", m_charTimeout } };
    for (auto [key, widget] : settings) {
        grid->addWidget(caption(m_ui.text(key), this), row, 0);
        grid->addWidget(widget, row++, 1, 1, 2);
    }
}

void CConnectDlg::RefreshPorts()
{
    // clear() also empties the edit text, so a typed path is saved first and put back only when no
    // port is found.
    const QString typed = m_port->currentText();
    m_port->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        m_port->addItem(info.systemLocation());
    // With ports found, the last one listed is selected and any typed path is dropped; with none,
    // the box keeps what was typed.
    if (m_port->count() > 0)
        m_port->setCurrentIndex(m_port->count() - 1);
    else
        m_port->setEditText(typed);
}

void CConnectDlg::SetPort(const QString& path)
{
    // An unknown path is appended as a new entry, so a device file missing from the scan can still
    // be selected.
    int index = m_port->findText(path);
    if (index < 0) {
        m_port->addItem(path);
        index = m_port->count() - 1;
    }
    m_port->setCurrentIndex(index);
}

void CConnectDlg::onKindClicked(int kind)
{
    m_ui.hub.SetDeviceKind(DeviceKindFrom(kind));
    // Changing the kind also broadcasts MSG_LOAD_SIMULATED on the hub.
    m_ui.hub.Broadcast<MSG_LOAD_SIMULATED>();
}

void CConnectDlg::OpenOrClose()
{
    const CWaitCursor wait;
    m_ui.hub.SetDeviceKind(DeviceKindFrom(m_kinds->checkedId()));
    // The timeout texts from the check are written back before the error test, so the fields show
    // them even when the form is refused.
    const SerialFormCheck check
        = CheckSerialForm({ m_port->currentText(), m_baud->currentText(), m_dataBits->currentText(),
            m_stopBits->currentIndex(), m_parity->currentIndex(), m_timeout->text(), m_charTimeout->text() });
    m_timeout->setText(check.timeoutText);
    m_charTimeout->setText(check.charTimeoutText);
    if (check.errorKey != nullptr) {
        m_ui.messenger.ShowMessage(m_ui.text(check.errorKey), {}, MessageIcon::Warning, this);
        return;
    }
    SerialRequest request = check.request;
    // Closing a port that is open first asks leaveGuard; when it refuses, nothing is broadcast and
    // the port stays open.
    if (m_portOpen && !m_ui.leaveGuard.MayLeave())
        return;
    if (m_portOpen) {
        m_ui.hub.Broadcast<MSG_CLOSE_COM>(request);
        setStatus({}, false);
    } else {
        m_ui.hub.Broadcast<MSG_OPEN_COM>(request);
    }
    // Emits whatever m_portOpen holds once the broadcast has returned; the open state itself
    // changes only in onStatusText.
    emit connectedChanged(m_portOpen);
}

void CConnectDlg::ConnectDevice()
{
    const CWaitCursor wait;
    setStatus({}, false);
    // The MSG_CONNECT_LOCAL handler fills ok and result; any ok other than 1, including the
    // untouched 0, shows the result in red.
    int ok = 0;
    QString result;
    m_ui.hub.Broadcast<MSG_CONNECT_LOCAL>(ok, result);
    setStatus(result, ok != 1);
}

void CConnectDlg::OnHubEvent(const HubEvent& event)
{
    if (const auto* status = event.As<MSG_STATUS_TEXT>())
        onStatusText(status->arg1, status->arg2);
}

void CConnectDlg::onStatusText(const QString&, int value)
{
    const bool wasOpen = m_portOpen;
    // Only a value of 1 counts as open, so any other value reads as closed.
    m_portOpen = value == 1;
    updateControls();
    if (m_portOpen && !wasOpen)
        storeSettings();
    // Closed both before and after means an open attempt failed; a close that succeeds comes from
    // the open state and shows no message.
    if (!m_portOpen && !wasOpen)
        m_ui.messenger.ShowMessage(m_ui.text("tip_com_open_fail"), {}, MessageIcon::Error, this);
}

void CConnectDlg::setStatus(const QString& text, bool error)
{
    m_status->setText(text);
    // QColor::name() gives "#c80000" for kErrorColour, so errors are red; any other state clears
    // the style sheet.
    m_status->setStyleSheet(error ? QStringLiteral("color: %1;").arg(kErrorColour.name()) : QString());
}

void CConnectDlg::updateControls()
{
    // While the port is open, the kind and every line setting are locked and only connect is
    // enabled; closing reverses this.
    m_open->setText(m_ui.text(m_portOpen ? "btn_com_close" : "btn_com_open"));
    m_connect->setEnabled(m_portOpen);
    for (QAbstractButton* radio : m_kinds->buttons())
        radio->setEnabled(!m_portOpen);
    for (QWidget* setting : std::initializer_list<QWidget*> {
             m_port, m_refresh, m_baud, m_dataBits, m_stopBits, m_parity, m_timeout, m_charTimeout })
        setting->setEnabled(!m_portOpen);
}

void CConnectDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape never dismiss the page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Any other key goes to the default QWidget handling.
    QWidget::keyPressEvent(event);
}
