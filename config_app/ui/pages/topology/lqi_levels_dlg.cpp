/*
 * Edits a copy of LQI levels in a dialog. The enable box, the two inner thresholds and one colour
 * button per band are filled from the given levels, and the outer bounds are shown as fixed
 * labels. Colours are kept in a local array while the user picks them. Only a successful accept
 * writes the enabled flag, both thresholds and the colours back to the caller's levels; cancel
 * leaves them untouched. Turning the enable box off greys out the thresholds and the colour
 * buttons.
 */
#include "ui/pages/topology/lqi_levels_dlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/messenger.h"
#include "ui/shell/ui_context.h"

namespace {

// Indexed by band number, so the order must follow the LqiBand values.
const char* const kBandKeys[kLqiBandCount] = { "weak", "medium", "strong" };

} // namespace

CTopologyLqiCfgDlg::CTopologyLqiCfgDlg(CUiContext& ui, LqiLevels& levels, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_levels(levels)
    , m_colours(levels.colours)
    , m_enable(new QComboBox(this))
    , m_threshold1(new QLineEdit(QString::number(levels.bounds[1]), this))
    , m_threshold2(new QLineEdit(QString::number(levels.bounds[2]), this))
{
    setWindowTitle(ui.text("dialog_lqi_cfg"));
    // Index 1 means on and index 0 means off; updateEnabled and accept read the box the same way.
    m_enable->addItems({ ui.text("No"), ui.text("Yes") });
    m_enable->setCurrentIndex(levels.enabled ? 1 : 0);
    for (QLineEdit* edit : { m_threshold1, m_threshold2 })
        edit->setValidator(new QIntValidator(0, 255, edit));
    for (int band = 0; band < kLqiBandCount; ++band) {
        auto* button = new QPushButton(this);
        m_colourButtons[static_cast<size_t>(band)] = button;
        // Each lambda captures its band index, so every button opens the picker for its own band.
        connect(button, &QPushButton::clicked, this, [this, band] { pickColour(static_cast<LqiBand>(band)); });
        // SetColour also stores the colour into m_colours, which already holds it at this point.
        SetColour(static_cast<LqiBand>(band), m_colours[static_cast<size_t>(band)]);
    }
    connect(m_enable, &QComboBox::currentIndexChanged, this, &CTopologyLqiCfgDlg::updateEnabled);
    buildLayout();
    // Runs once so the controls start greyed when levels are off; the signal fires only on later
    // changes.
    updateEnabled();
}

void CTopologyLqiCfgDlg::buildLayout()
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(m_ui.text("enable_lqi_level"), this), 0, 0);
    grid->addWidget(m_enable, 0, 1, 1, 4);
    grid->addWidget(new QLabel(m_ui.text("lqi_level_range"), this), 1, 0);
    // The outer bounds are only shown; the dialog never edits bounds[0] or bounds[3].
    grid->addWidget(new QLabel(QString::number(m_levels.bounds[0]), this), 1, 1);
    grid->addWidget(m_threshold1, 1, 2);
    grid->addWidget(m_threshold2, 1, 3);
    grid->addWidget(new QLabel(QString::number(m_levels.bounds[3]), this), 1, 4);
    for (int band = 0; band < kLqiBandCount; ++band)
        grid->addWidget(new QLabel(m_ui.text(kBandKeys[band]), this), 2, band + 1);
    grid->addWidget(new QLabel(m_ui.text("lqi_level_color"), this), 3, 0);
    for (int band = 0; band < kLqiBandCount; ++band)
        grid->addWidget(m_colourButtons[static_cast<size_t>(band)], 3, band + 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ui.text("btn_ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(m_ui.text("btn_cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 5);
}

void CTopologyLqiCfgDlg::updateEnabled()
{
    const bool on = m_enable->currentIndex() == 1;
    m_threshold1->setEnabled(on);
    m_threshold2->setEnabled(on);
    for (QPushButton* button : m_colourButtons)
        button->setEnabled(on);
}

void CTopologyLqiCfgDlg::SetColour(LqiBand band, const QColor& colour)
{
    m_colours[static_cast<size_t>(band)] = colour;
    // The button shows the colour as its background; min-width keeps a text-less button wide
    // enough to see.
    m_colourButtons[static_cast<size_t>(band)]->setStyleSheet(
        QStringLiteral("background-color: %1; min-width: 40px;").arg(colour.name()));
}

void CTopologyLqiCfgDlg::pickColour(LqiBand band)
{
    const QColor chosen = QColorDialog::getColor(m_colours[static_cast<size_t>(band)], this);
    // A cancelled picker returns an invalid colour, which leaves the band as it was.
    if (chosen.isValid())
        SetColour(band, chosen);
}

void CTopologyLqiCfgDlg::accept()
{
    bool ok1 = false, ok2 = false;
    const int t1 = m_threshold1->text().toInt(&ok1);
    const int t2 = m_threshold2->text().toInt(&ok2);
    // A threshold that is not a number counts as out of range; only two parsed numbers reach
    // checkLqiThresholds, and any error it returns other than the range ones is shown as an order
    // error.
    const LqiThresholdError error = !ok1 ? LqiThresholdError::FirstOutOfRange
        : !ok2                           ? LqiThresholdError::SecondOutOfRange
                                         : checkLqiThresholds(t1, t2);
    if (error != LqiThresholdError::None) {
        // A range error in the first threshold focuses the first box; every other error, the order
        // one included, focuses the second.
        QLineEdit* wrong = error == LqiThresholdError::FirstOutOfRange ? m_threshold1 : m_threshold2;
        const QString text = error == LqiThresholdError::FirstOutOfRange
            ? m_ui.text("tip_lqi_range").arg(kThreshold1Min).arg(kThreshold1Max)
            : error == LqiThresholdError::SecondOutOfRange
            ? m_ui.text("tip_lqi_range").arg(kThreshold2Min).arg(kThreshold2Max)
            : m_ui.text("tip_lqi_order");
        m_ui.messenger.ShowMessage(text, {}, MessageIcon::Warning);
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    m_levels.enabled = m_enable->currentIndex() == 1;
    // The narrowing casts come only after both values have passed the check.
    m_levels.bounds[1] = static_cast<uint8_t>(t1);
    m_levels.bounds[2] = static_cast<uint8_t>(t2);
    m_levels.colours = m_colours;
    // The base accept runs last, so an OK that fails the check keeps the dialog open.
    QDialog::accept();
}
