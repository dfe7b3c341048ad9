#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "models/frames/frame_editor.h"
#include "models/frames/frame_list.h"
#include "ui/widgets/frame_property.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct CUiContext;

// The frame generator: pick a frame of the catalogue through the filters, fill
// in its fields, and copy or send the bytes (lengths and sums follow every
// change). Modeless; closing hides it and keeps the frame and its values.
class CFramesGenerator : public QDialog {
    Q_OBJECT
public:
    CFramesGenerator(CUiContext& ui, const frames::FrameCatalog& catalog, QWidget* parent = nullptr);
    ~CFramesGenerator() override;

    // The frames the filters let through, numbered; the first one is selected.
    void RebuildList();
    // The grid for the frame at this index of the frame box (-1: none).
    void SelectFrame(int index);
    bool CopyFrame();
    // Writes the frame to the module; false (after a box) when that fails.
    bool Send();

    QComboBox* ProtocolBox() const { return m_protocol; }
    QComboBox* FlagBox() const { return m_flag; }
    QComboBox* ModeBox() const { return m_mode; }
    QComboBox* DirectionBox() const { return m_direction; }
    QLineEdit* FilterEdit() const { return m_filter; }
    QComboBox* FrameBox() const { return m_frames; }
    CFrameProperty* Grid() const { return m_grid; }
    QTreeWidgetItem* Category() const { return m_category; }
    QPlainTextEdit* GeneratedText() const { return m_generated; }
    QLabel* ByteCount() const { return m_count; }
    QLabel* ErrorLine() const { return m_error; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* SendButton() const { return m_send; }

private:
    QWidget* buildFilters();
    QWidget* buildOutput();
    frames::FrameListFilter currentFilter() const;
    void onValueEdited(QTreeWidgetItem* category, const CFrameProperty::Path& path, const QString& text);
    void showBytes();

    CUiContext& m_ui;
    const frames::FrameCatalog& m_catalog;
    frames::TextLookup m_tr;
    std::unique_ptr<frames::FrameEditor> m_editor;
    std::vector<frames::ListedFrame> m_listed;
    QComboBox* m_protocol = nullptr;
    QComboBox* m_flag = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_direction = nullptr;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_frames = nullptr;
    CFrameProperty* m_grid = nullptr;
    QTreeWidgetItem* m_category = nullptr;
    QPlainTextEdit* m_generated = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_send = nullptr;
};
