/*
 * Shows frames as categories in a two-column tree, with one row per field and nested rows for
 * children. Each row keeps its field path, value type, length, options and description in item
 * data roles. The private delegate reads those roles to choose a combo box, a masked hex line or a
 * plain line, and payload fields get a read-only line with a button that opens the payload editor.
 * An edit only emits valueEdited with the row's category and path, and the owner answers with
 * UpdateFrame; m_updating is raised while rows are filled, so itemChanged from filling is never
 * reported as an edit.
 */
#include "ui/widgets/frame_property.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/hex_bytes.h"
#include "ui/widgets/payload_dlg.h"

using frames::FieldNode;

namespace {

// Longer hex fields get a plain line: a mask of thousands of positions is slow to edit.
constexpr int kMaxMaskedBytes = 64;

// True for every value type except text, payload and options; fillRow leaves hex-kind fields of
// length 0 uneditable.
bool HexKind(int type)
{
    return type != frames::VT_STRING && type != frames::VT_INPUT_DATA && type != frames::VT_OPTIONS;
}

// "HH HH;_": one pair of hex digits per byte, "_" where nothing was typed yet.
QString HexMask(int bytes)
{
    QStringList pairs;
    for (int i = 0; i < bytes; ++i)
        pairs << QStringLiteral("HH");
    return pairs.join(QLatin1Char(' ')) + QStringLiteral(";_");
}

// The editors of the field kinds: masked hex, text, option list.
class CFrameItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // An options field gets a combo box only when it has option texts, and without them it falls
    // through to the line edit. Text is capped at kMaxTextLength characters, other kinds up to
    // kMaxMaskedBytes bytes get the hex mask, and longer ones get a free line.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int type = index.data(CFrameProperty::TypeRole).toInt();
        const QStringList options = index.data(CFrameProperty::OptionsRole).toStringList();
        if (type == frames::VT_OPTIONS && !options.isEmpty()) {
            auto* box = new QComboBox(parent);
            box->addItems(options);
            return box;
        }
        auto* line = new QLineEdit(parent);
        const int length = index.data(CFrameProperty::LengthRole).toInt();
        if (type == frames::VT_STRING)
            line->setMaxLength(CFrameProperty::kMaxTextLength);
        else if (length <= kMaxMaskedBytes)
            line->setInputMask(HexMask(length));
        return line;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        // findText gives -1 for a value that is not in the list, which leaves the combo with no
        // selection.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(box->findText(text));
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            // With a mask, the shown text keeps "_" where nothing was typed: it reads as 0.
            model->setData(index, line->inputMask().isEmpty() ? line->text() : line->displayText());
    }
};

// A path is stored in item data as a QVariantList of ints and read back by PathOf; a row without
// PathRole gives an empty path.
QVariantList PathValue(const CFrameProperty::Path& path)
{
    QVariantList out;
    for (int i : path)
        out << i;
    return out;
}

CFrameProperty::Path PathOf(const QTreeWidgetItem* row)
{
    CFrameProperty::Path path;
    for (const QVariant& v : row->data(0, CFrameProperty::PathRole).toList())
        path.push_back(v.toInt());
    return path;
}

} // namespace

CFrameProperty::CFrameProperty(
    const frames::FrameCatalog& catalog, frames::TextLookup tr, bool readOnly, QWidget* parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_tr(std::move(tr))
    , m_readOnly(readOnly)
    , m_tree(new QTreeWidget(this))
    , m_help(new QLabel(this))
{
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setItemDelegate(new CFrameItemDelegate(m_tree));
    // CurrentChanged opens the editor as soon as a row becomes current, so moving with the
    // keyboard goes straight into editing.
    m_tree->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
        | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_help->setFixedHeight(kHelpHeight);
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_help->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_help);
    connect(m_tree, &QTreeWidget::itemChanged, this, &CFrameProperty::onItemChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { onCurrentChanged(current); });
}

QTreeWidgetItem* CFrameProperty::AddFrame(
    const frames::FrameDef& frame, const std::vector<FieldNode>& fields, QTreeWidgetItem* parent)
{
    const QStringList columns { frames::frameTitle(frame, m_tr) };
    // With a parent, such as a heading, the category nests under it; otherwise it is top-level.
    auto* category = parent ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(m_tree, columns);
    category->setFirstColumnSpanned(true);
    QFont bold = category->font(0);
    bold.setBold(true);
    category->setFont(0, bold);
    // Filling would emit itemChanged for every row, and m_updating makes onItemChanged ignore it.
    // Paths start empty, so top-level fields get one-element paths.
    m_updating = true;
    addFields(category, fields, {});
    m_updating = false;
    category->setExpanded(true);
    return category;
}

QTreeWidgetItem* CFrameProperty::AddHeading(const QString& title, const QString& value)
{
    auto* heading = new QTreeWidgetItem(m_tree, { title, value });
    // A value keeps column 1 visible. Headings carry no PathRole, so categoryOf and onItemChanged
    // treat them like categories.
    heading->setFirstColumnSpanned(value.isEmpty());
    heading->setExpanded(true);
    return heading;
}

void CFrameProperty::addFields(QTreeWidgetItem* parent, const std::vector<FieldNode>& nodes, const Path& prefix)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Each path is the parent's path plus the row's own index: the second child of the first
        // field is {0, 1}.
        Path path = prefix;
        path.push_back(static_cast<int>(i));
        auto* row = new QTreeWidgetItem(parent);
        fillRow(row, nodes[i], path);
        if (!nodes[i].children.empty()) {
            addFields(row, nodes[i].children, path);
            row->setExpanded(true);
        }
    }
}

void CFrameProperty::fillRow(QTreeWidgetItem* row, const FieldNode& node, const Path& path)
{
    const frames::FrameItemDef& item = node.item;
    row->setText(0, frames::displayName(item.name, m_tr));
    row->setData(0, PathRole, PathValue(path));
    row->setData(0, DescriptionRole, frames::itemDescription(item.name, m_tr));
    row->setData(1, TypeRole, static_cast<int>(item.valueType));
    row->setData(1, LengthRole, item.valueLen);
    QStringList options;
    if (const frames::RestraintDef* restraint = m_catalog.restraintFor(item))
        for (const frames::RestraintOption& option : restraint->options)
            options << frames::optionText(option, m_tr);
    row->setData(1, OptionsRole, options);
    const bool payload = item.valueType == frames::VT_INPUT_DATA;
    // Editable only when not read-only, not fixed, not calculated and not a payload, and for hex
    // kinds only with a length above 0; a payload changes through its button instead.
    const bool editable = !m_readOnly && !item.fixed && !item.isCalculated() && !payload
        && (item.valueLen > 0 || !HexKind(item.valueType));
    row->setFlags(editable ? row->flags() | Qt::ItemIsEditable : row->flags() & ~Qt::ItemIsEditable);
    // Uneditable values are grey; payload rows are skipped because their cell widget covers the
    // text.
    if (!editable && !payload)
        row->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text));
    showValue(row, node);
    if (payload)
        addPayloadButton(row);
}

void CFrameProperty::showValue(QTreeWidgetItem* row, const FieldNode& node)
{
    const QString text = frames::valueText(node.item, m_catalog, m_tr);
    row->setText(1, text);
    // A payload row's cell widget hides the item text, so its line edit gets the same text.
    if (QWidget* cell = m_tree->itemWidget(row, 1))
        if (auto* line = cell->findChild<QLineEdit*>())
            line->setText(text);
}

void CFrameProperty::addPayloadButton(QTreeWidgetItem* row)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* line = new QLineEdit(row->text(1), cell);
    line->setReadOnly(true);
    line->setFrame(false);
    auto* button = new QToolButton(cell);
    button->setText(QStringLiteral("…"));
    layout->addWidget(line, 1);
    layout->addWidget(button);
    m_tree->setItemWidget(row, 1, cell);
    connect(button, &QToolButton::clicked, this, [this, row] { OpenPayload(row); });
}

void CFrameProperty::OpenPayload(QTreeWidgetItem* row)
{
    const QString text = row->text(1);
    HexParseResult parsed = ParseHexBytes(text, static_cast<size_t>(text.size()) + 1);
    CPayloadDlg editor(m_tr, parsed.ok ? parsed.bytes : std::vector<uint8_t> {}, m_readOnly, this);
    // A read-only grid reports nothing even if the dialog is accepted; otherwise the editor's
    // bytes go out as hex text.
    if (editor.exec() != QDialog::Accepted || m_readOnly)
        return;
    emit valueEdited(categoryOf(row), PathOf(row), FormatHexBytes(editor.Payload()));
}

void CFrameProperty::UpdateFrame(QTreeWidgetItem* category, const std::vector<FieldNode>& fields)
{
    m_updating = true;
    refreshRows(category, fields, {});
    m_updating = false;
}

void CFrameProperty::refreshRows(QTreeWidgetItem* parent, const std::vector<FieldNode>& nodes, const Path& prefix)
{
    if (parent->childCount() != static_cast<int>(nodes.size())) {
        // A count changed: its repetitions are built again from the model.
        qDeleteAll(parent->takeChildren());
        addFields(parent, nodes, prefix);
        return;
    }
    // With equal counts the rows keep their items and are refreshed in place, child levels
    // included.
    for (size_t i = 0; i < nodes.size(); ++i) {
        Path path = prefix;
        path.push_back(static_cast<int>(i));
        QTreeWidgetItem* row = parent->child(static_cast<int>(i));
        showValue(row, nodes[i]);
        refreshRows(row, nodes[i].children, path);
    }
}

QTreeWidgetItem* CFrameProperty::FindField(QTreeWidgetItem* category, const Path& path) const
{
    QTreeWidgetItem* row = category;
    for (int index : path) {
        // An index out of range at any level gives null; {1, 0} is the first child of the
        // category's second row.
        if (row == nullptr || index < 0 || index >= row->childCount())
            return nullptr;
        row = row->child(index);
    }
    // An empty path would return the category itself, so it gives null.
    return row == category ? nullptr : row;
}

QTreeWidgetItem* CFrameProperty::categoryOf(QTreeWidgetItem* row) const
{
    // Field rows carry PathRole, so the first ancestor without it is the frame category; null if
    // there is none.
    while (row != nullptr && row->data(0, PathRole).isValid())
        row = row->parent();
    return row;
}

void CFrameProperty::onItemChanged(QTreeWidgetItem* row, int column)
{
    // Changes made during filling, changes to column 0 and changes to rows without a path are not
    // edits.
    if (m_updating || column != 1 || !row->data(0, PathRole).isValid())
        return;
    emit valueEdited(categoryOf(row), PathOf(row), row->text(1));
}

void CFrameProperty::onCurrentChanged(QTreeWidgetItem* row)
{
    if (row == nullptr || !row->data(0, PathRole).isValid()) {
        m_help->clear();
        return;
    }
    // Both parts are HTML-escaped because the label renders rich text, so markup in a name or
    // description shows literally.
    m_help->setText(QStringLiteral("<b>%1</b><br>%2")
                        .arg(row->text(0).toHtmlEscaped(), row->data(0, DescriptionRole).toString().toHtmlEscaped()));
}

void CFrameProperty::Clear()
{
    m_tree->clear();
    m_help->clear();
}

void CFrameProperty::ExpandAll()
{
    m_tree->expandAll();
}

void CFrameProperty::CollapseAll()
{
    m_tree->collapseAll();
}

void CFrameProperty::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Column 0 takes kDivider of the viewport: a viewport 500 pixels wide gives 191 for names, and
    // the rest stretches to values.
    m_tree->setColumnWidth(0, static_cast<int>(m_tree->viewport()->width() * kDivider));
}
