#pragma once

#include <QDialog>

struct CUiContext;
class QComboBox;

// Chooses the local address every LanSetup socket binds to, or none. The choice is
// remembered for the rest of the run.
class CBindNetBoardDlg : public QDialog {
    Q_OBJECT
public:
    CBindNetBoardDlg(CUiContext& ui, QWidget* parent = nullptr);

    QComboBox* Addresses() const { return m_addresses; }
    void accept() override;

private:
    CUiContext& m_ui;
    QComboBox* m_addresses;
};
