#pragma once

#include <QDialog>

struct CUiContext;

// The about box: version, product line, the maker's links and the copyright.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const CUiContext& ui, QWidget* parent = nullptr);
};
