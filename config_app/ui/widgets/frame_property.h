#pragma once

#include <QTreeWidgetItem>
#include <QWidget>

#include <vector>

#include "models/frames/frame_builder.h"
#include "models/frames/frame_catalog.h"
#include "models/frames/frame_texts.h"

class QLabel;
class QTreeWidget;

// The frame grid of the generator and the interpreter: one category per frame,
// one row per field with its value and, below the rows, the current field's
// description. Repetitions of a group sit under their count field. Editing (the
// generator) only reports the text typed; the owner checks it and refreshes the
// rows from its model, which also puts back a refused value.
class CFrameProperty : public QWidget {
    Q_OBJECT
public:
    using Path = std::vector<int>; // top-level field, then child index
    enum Role { PathRole = Qt::UserRole + 1, TypeRole, LengthRole, OptionsRole, DescriptionRole };
    static constexpr int kHelpHeight = 45;
    static constexpr int kMaxTextLength = 512;
    static constexpr double kDivider = 0.382;

    CFrameProperty(
        const frames::FrameCatalog& catalog, frames::TextLookup tr, bool readOnly, QWidget* parent = nullptr);

    // A category titled with the frame's title, holding its fields, expanded.
    QTreeWidgetItem* AddFrame(
        const frames::FrameDef& frame, const std::vector<frames::FieldNode>& fields, QTreeWidgetItem* parent = nullptr);
    // A top-level category holding other categories (or nothing), expanded.
    QTreeWidgetItem* AddHeading(const QString& title, const QString& value = {});
    // Shows the fields' current values; a count field whose repetitions changed
    // gets its rows built again.
    void UpdateFrame(QTreeWidgetItem* category, const std::vector<frames::FieldNode>& fields);
    void Clear();
    void ExpandAll();
    void CollapseAll();

    bool IsReadOnly() const { return m_readOnly; }
    QTreeWidget* Tree() const { return m_tree; }
    QLabel* Help() const { return m_help; }
    // The row of a field of the category, or null.
    QTreeWidgetItem* FindField(QTreeWidgetItem* category, const Path& path) const;
    // The payload field's button, as a user presses it.
    void OpenPayload(QTreeWidgetItem* row);

signals:
    // A field's text as the user left it (payloads: the editor's bytes as hex text).
    void valueEdited(QTreeWidgetItem* category, const Path& path, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addFields(QTreeWidgetItem* parent, const std::vector<frames::FieldNode>& nodes, const Path& prefix);
    void fillRow(QTreeWidgetItem* row, const frames::FieldNode& node, const Path& path);
    void showValue(QTreeWidgetItem* row, const frames::FieldNode& node);
    void refreshRows(QTreeWidgetItem* parent, const std::vector<frames::FieldNode>& nodes, const Path& prefix);
    void addPayloadButton(QTreeWidgetItem* row);
    void onItemChanged(QTreeWidgetItem* row, int column);
    void onCurrentChanged(QTreeWidgetItem* row);
    QTreeWidgetItem* categoryOf(QTreeWidgetItem* row) const;

    const frames::FrameCatalog& m_catalog;
    frames::TextLookup m_tr;
    bool m_readOnly;
    bool m_updating = false; // rows being filled, not edited
    QTreeWidget* m_tree;
    QLabel* m_help;
};
