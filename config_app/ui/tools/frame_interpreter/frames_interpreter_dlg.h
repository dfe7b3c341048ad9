#pragma once

#include <QDialog>

#include "models/frames/frame_catalog.h"
#include "models/frames/frame_texts.h"

class CFrameProperty;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct CUiContext;

// The frame interpreter: hex bytes typed or pasted (several frames, several
// lines) are decoded against the catalogue on every change. Each position where
// frames fit shows them read-only (several under one heading); bytes no frame
// explains show as unknown bytes. Modeless; closing hides it and keeps the input.
class CFramesInterpreterDlg : public QDialog {
    Q_OBJECT
public:
    // Positions shown at most; a longer input says how many were left out.
    static constexpr int kMaxShownSegments = 2000;

    CFramesInterpreterDlg(CUiContext& ui, const frames::FrameCatalog& catalog, QWidget* parent = nullptr);

    void Interpret();

    QPlainTextEdit* Input() const { return m_input; }
    QLabel* StatusLine() const { return m_status; }
    CFrameProperty* Grid() const { return m_grid; }
    QPushButton* CollapseButton() const { return m_collapse; }
    QPushButton* ExpandButton() const { return m_expand; }

private:
    CUiContext& m_ui;
    const frames::FrameCatalog& m_catalog;
    frames::TextLookup m_tr;
    QPlainTextEdit* m_input;
    QLabel* m_status;
    CFrameProperty* m_grid;
    QPushButton* m_collapse;
    QPushButton* m_expand;
};
