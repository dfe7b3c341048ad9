/*
 * Edits an inclusive IPv4 range in two line edits, each seeded from a host-order number through
 * QHostAddress. The validator only shapes the text as four dotted groups of one to three digits.
 * accept() does the real check through ParseAddress. It keeps the Start() and End() given at
 * construction until both addresses parse and the end is not below the start.
 */
#include "ui/pages/connect/ip_range_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/messenger.h"
#include "ui/shell/ui_context.h"

namespace {

QLineEdit* addressEdit(uint32_t address, QWidget* parent)
{
    auto* edit = new QLineEdit(QHostAddress(address).toString(), parent);
    // The pattern still lets through groups such as 999, so the 0..255 limit is left to
    // ParseAddress.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}")), edit));
    return edit;
}

} // namespace

CIpRangeDlg::CIpRangeDlg(CUiContext& ui, uint32_t start, uint32_t end, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_start(start)
    , m_end(end)
    , m_startEdit(addressEdit(start, this))
    , m_endEdit(addressEdit(end, this))
{
    setWindowTitle(m_ui.text("title_specify_seach"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(m_ui.text("tip_input_ip_range"), this));
    auto* form = new QFormLayout;
    form->addRow(m_ui.text("title_start_ip"), m_startEdit);
    form->addRow(m_ui.text("title_end_ip"), m_endEdit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ui.text("btn_ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(m_ui.text("btn_cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIpRangeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIpRangeDlg::reject);
    layout->addWidget(buttons);
}

bool CIpRangeDlg::ParseAddress(const QString& text, uint32_t& address)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    uint32_t value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return false;
        value = (value << 8) | octet;
    }
    address = value;
    return true;
}

void CIpRangeDlg::accept()
{
    uint32_t start = 0;
    uint32_t end = 0;
    // The end is parsed only once the start has parsed. An end equal to the start is accepted as a
    // range of one address. On any failure the warning is shown and the dialog stays open.
    if (!ParseAddress(m_startEdit->text(), start) || !ParseAddress(m_endEdit->text(), end) || end < start) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_ip_range_error"), {}, MessageIcon::Warning, nullptr);
        return;
    }
    // The fields are written only after both checks pass, so a refused OK leaves the construction
    // values in place.
    m_start = start;
    m_end = end;
    QDialog::accept();
}
