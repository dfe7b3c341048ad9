#pragma once

#include <QDialog>

#include <array>

#include "topology/lqi_levels.h"

class QComboBox;
class QLineEdit;
class QPushButton;
struct CUiContext;

// The LQI level dialog: on or off, the two thresholds between weak, medium and
// strong links, and a colour per band. OK checks the thresholds and only then
// writes the levels it was given.
class CTopologyLqiCfgDlg : public QDialog {
    Q_OBJECT
public:
    CTopologyLqiCfgDlg(CUiContext& ui, LqiLevels& levels, QWidget* parent = nullptr);

    QComboBox* EnableBox() const { return m_enable; }
    QLineEdit* ThresholdEdit(int which) const { return which == 1 ? m_threshold1 : m_threshold2; }
    QPushButton* ColourButton(LqiBand band) const { return m_colourButtons[static_cast<size_t>(band)]; }
    // What a colour picker chose (tests set it without the picker).
    void SetColour(LqiBand band, const QColor& colour);

    void accept() override;

private:
    void buildLayout();
    void updateEnabled();
    void pickColour(LqiBand band);

    CUiContext& m_ui;
    LqiLevels& m_levels;
    std::array<QColor, kLqiBandCount> m_colours;
    QComboBox* m_enable;
    QLineEdit* m_threshold1;
    QLineEdit* m_threshold2;
    std::array<QPushButton*, kLqiBandCount> m_colourButtons {};
};
