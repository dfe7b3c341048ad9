#include "ui/shell/about_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "foundation/app_identity.h"
#include "ui/shell/ui_context.h"

namespace {

QLabel* linkLabel(const QString& url, QWidget* parent)
{
    // The escaped address serves as both the href and the visible text, so the label shows exactly
    // the link it opens. Clicks are passed to the system's URL handler.
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()), parent);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(const CUiContext& ui, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(ui.text("toolbar_about") + QLatin1Char(' ') + ui.text("app_name"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    layout->addWidget(new QLabel(QString::fromLatin1(kRadioDeskVersionText), this), row++, 0, 1, 2);
    layout->addWidget(new QLabel(ui.text("tip_product_help"), this), row++, 0, 1, 2);
    // Caption-and-link rows place column 0 without advancing row, so the link added next shares
    // the row in column 1.
    layout->addWidget(new QLabel(ui.text("url_company"), this), row, 0);
    layout->addWidget(linkLabel(ui.text("link_company"), this), row++, 1);
    layout->addWidget(new QLabel(ui.text("url_wireless"), this), row, 0);
    layout->addWidget(linkLabel(ui.text("link_wireless"), this), row++, 1);
    layout->addWidget(new QLabel(ui.text("tip_copyright"), this), row++, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ui.text("btn_ok"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, row, 0, 1, 2);
}
