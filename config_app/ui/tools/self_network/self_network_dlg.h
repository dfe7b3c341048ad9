#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;
struct CUiContext;

// Switches the module's self-organising network (off, on, or smart on a QorMesh
// module) and, except on QorMesh, whether it is the master or a slave.
class CSelfNetworkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelfNetworkDlg(CUiContext& ui, QWidget* parent = nullptr);

    // Writes the chosen mode; the dialog stays open and shows the outcome.
    void Apply();

    QComboBox* ModeBox() const { return m_mode; }
    QRadioButton* MasterRadio() const { return m_master; }
    QRadioButton* SlaveRadio() const { return m_slave; }
    QLabel* StatusText() const { return m_status; }

private:
    CUiContext& m_ui;
    QComboBox* m_mode = nullptr;
    QLabel* m_typeLabel = nullptr;
    QRadioButton* m_master = nullptr;
    QRadioButton* m_slave = nullptr;
    QLabel* m_status = nullptr;
};
