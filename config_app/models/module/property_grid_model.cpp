/*
 * Holds a property tree of Nodes under m_root. Each parent owns its children through unique_ptr,
 * and m_rows lists the row nodes as raw pointers in load order. Load splits each item's group on
 * "##" into nested categories and stores the normalized value as the loaded value. Edits pass
 * through SetValueText or ToggleButton into runChangeRules. That call refreshes the option
 * description, applies the send-mode lock, the baud-rate interval and the destination captions,
 * and then emits valueChanged. Each index carries its Node as the internal pointer, and m_building
 * holds back dataChanged while Load is running.
 */
#include "models/module/property_grid_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "foundation/config_document.h"
#include "foundation/log.h"
#include "foundation/text_numbers.h"

struct CPropertyGridModel::Node {
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool isCategory = false;
    QString caption; // category name, or the row's shown caption
    PropItem item; // a row's copy; item.value is the current value
    // Compared with item.value to report changes.
    QString loadedValue; // value when the row was added
    QString description;
    // A locked row reverts to its loaded value.
    bool locked = false; // made read-only by the send-mode rule
    bool buttonOn = false;

    int row() const
    {
        // The root is never indexed, so its row is never used.
        if (parent == nullptr)
            return 0;
        const auto& siblings = parent->children;
        // Found by a linear search through the siblings. A node missing from its parent's list
        // reports row 0.
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this)
                return static_cast<int>(i);
        return 0;
    }
    // A row becomes read-only if it is a category, if the item says so (including every row loaded
    // with notLoaded), or if it is locked by the send-mode rule.
    bool readOnly() const { return isCategory || item.readOnly || locked; }
};

namespace {

// Baud rate -> serial frame interval of a QorMesh module.
constexpr std::pair<int, int> kBaudIntervals[] = { { 2400, 60 }, { 4800, 40 }, { 9600, 15 }, { 19200, 10 },
    { 38400, 6 }, { 57600, 5 }, { 115200, 4 }, { 230400, 3 } };
// The interval for any baud rate that is not in the table.
constexpr int kOtherBaudInterval = 2;

// A length or byte count from a limit; a value field holds no more than this.
constexpr qint64 kMaxLength = 1 << 20;

qint64 length(double value)
{
    // For example, 4.0 gives 4, -3.0 gives 0, and 1e9 gives 1 << 20.
    return std::clamp<qint64>(CPropertyGridModel::Limit(value), 0, kMaxLength);
}

QString normalizeHex(const PropItem& item, QString text)
{
    // Every "0x" is removed, in any case and anywhere in the text, before the non-hex characters
    // are dropped.
    text.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
    text.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
    const qint64 digits = length(item.max) * 2;
    // Two hex digits per byte of the maximum. For example, "0x12 ab-cd" with max 2 becomes
    // "12abcd" and then "12ab". A maximum of 0 or less keeps every digit.
    return digits > 0 ? text.left(digits) : text;
}

// Limits beyond the int range are common (a uint32 setting goes up to 4294967295),
// so the number is read and clamped in 64 bits.
QString normalizeRange(const PropItem& item, const QString& text)
{
    const qint64 low = CPropertyGridModel::Limit(item.min);
    const qint64 high = CPropertyGridModel::Limit(item.max);
    // When both limits are zero the row has no range, so the text is only trimmed.
    if (low == 0 && high == 0)
        return text.trimmed();
    // Taking min and max first means limits given in reverse order still clamp. For example, with
    // limits 1 and 255, an input of 300 becomes "255".
    return QString::number(std::clamp<qint64>(ParseDecimalLenient64(text), std::min(low, high), std::max(low, high)));
}

// At most max UTF-16 units, without splitting a surrogate pair.
QString leftWhole(const QString& text, qint64 max)
{
    if (text.size() <= max)
        return text;
    qsizetype n = static_cast<qsizetype>(max);
    // If the cut would end on a high surrogate, that surrogate is dropped too. For example, "ab"
    // followed by an emoji, cut at 3, gives "ab".
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// A row is the setting named `key`, or one of its variants for a work type or
// model ("BaudRate" also covers "BaudRate_QorMesh").
bool keyIs(const PropItem& item, const char* key)
{
    const QLatin1String name(key);
    // "BaudRate" matches "BaudRate" and "BaudRate_QorMesh", but not "BaudRateX".
    return item.key == name || (item.key.startsWith(name) && item.key.mid(name.size()).startsWith(QLatin1Char('_')));
}

// An option row's value as RadioCore names it ("unicast_mode"), whatever the
// language shows; other rows' values as they are.
QString rawValue(const PropItem& item)
{
    // The option is found by its shown caption. A value that matches no caption, and any row
    // without options, returns the value unchanged.
    for (const PropOption& option : item.options)
        if (option.caption == item.value)
            return option.raw;
    return item.value;
}

} // namespace

CPropertyGridModel::CPropertyGridModel(const CConfigDocument& texts, QObject* parent)
    : QAbstractItemModel(parent)
    , m_texts(texts)
    , m_root(std::make_unique<Node>())
{
    // The root is marked as a category so that, like the other categories, it holds no value.
    m_root->isCategory = true;
}

CPropertyGridModel::~CPropertyGridModel() = default;

QString CPropertyGridModel::text(const char* key) const
{
    return m_texts.GetText(key);
}

QString CPropertyGridModel::NormalizeValue(const PropItem& item, const QString& text)
{
    switch (item.kind) {
    case PROP_KIND_TEXT: {
        // A text row without a positive maximum has no length limit.
        const qint64 max = length(item.max);
        // Text is cut by UTF-16 units, keeping surrogate pairs whole.
        return max > 0 ? leftWhole(text, max) : text;
    }
    case PROP_KIND_HEX: return normalizeHex(item, text);
    case PROP_KIND_RANGE: return normalizeRange(item, text);
    case PROP_KIND_IP:
    case PROP_KIND_MAC: return text.trimmed();
    // Option, button and any other kind of row keep the text exactly as given.
    default: return text;
    }
}

qint64 CPropertyGridModel::Limit(double value)
{
    // Converting a double outside the target's range is undefined: saturate first.
    constexpr double kEdge = 9.2e18; // just inside the qint64 range
    // NaN has no meaningful limit and becomes 0.
    if (std::isnan(value))
        return 0;
    // Truncates toward zero after saturating. For example, 4294967295.0 gives 4294967295, 3.9
    // gives 3 and -3.9 gives -3.
    return static_cast<qint64>(std::trunc(std::clamp(value, -kEdge, kEdge)));
}

int CPropertyGridModel::IntervalForBaudRate(int baudRate)
{
    for (auto [baud, interval] : kBaudIntervals)
        if (baud == baudRate)
            return interval;
    return kOtherBaudInterval;
}

// ---- Building -------------------------------------------------------------------------

void CPropertyGridModel::Clear()
{
    // Clears the flat row list as well as the tree, since m_rows points into the tree.
    beginResetModel();
    m_root->children.clear();
    m_rows.clear();
    m_nodeType.clear();
    m_notLoaded = false;
    endResetModel();
}

void CPropertyGridModel::Load(const std::vector<PropItem>& items, bool notLoaded)
{
    beginResetModel();
    m_root->children.clear();
    m_rows.clear();
    m_nodeType.clear();
    m_notLoaded = notLoaded;
    m_building = true;
    // Each item is taken by copy, so notLoaded can force it read-only without changing the
    // caller's items.
    for (PropItem item : items) {
        item.readOnly = item.readOnly || notLoaded;
        addRow(item);
    }
    // The rules run only after every row exists, because they look rows up by key. A nullptr makes
    // the send-mode rule find the transmit row itself.
    applySendModeRule(nullptr);
    applyDestinationCaptions();
    // Cleared only after the rules, so any touch made during the build emits nothing before the
    // reset ends.
    m_building = false;
    endResetModel();
}

CPropertyGridModel::Node* CPropertyGridModel::category(Node* parent, const QString& caption)
{
    // An existing category with the same caption is reused, so items that share a group path end
    // up under the same nodes.
    for (auto& child : parent->children)
        if (child->isCategory && child->caption == caption)
            return child.get();
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->isCategory = true;
    node->caption = caption;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

void CPropertyGridModel::addRow(const PropItem& item)
{
    Node* parent = m_root.get();
    // For example, the group "Radio##Serial" nests the row under Radio and then Serial. An empty
    // group gives one category with an empty caption.
    for (const QString& part : item.group.split(QStringLiteral("##")))
        parent = category(parent, part);
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->item = item;
    node->item.value = NormalizeValue(item, item.value);
    // The loaded value is stored after normalization, so an untouched row never counts as changed.
    node->loadedValue = node->item.value;
    node->caption = item.name;
    node->description = item.description;
    applyOptionDescription(node.get());
    // Only the exact key "WorkType_QorMesh" sets the node type, and it stores the option's raw
    // name.
    if (item.key == QLatin1String("WorkType_QorMesh"))
        m_nodeType = rawValue(node->item);
    m_rows.push_back(node.get());
    parent->children.push_back(std::move(node));
}

std::vector<PropItem> CPropertyGridModel::Rows() const
{
    std::vector<PropItem> rows;
    rows.reserve(m_rows.size());
    for (const Node* node : m_rows)
        rows.push_back(node->item);
    return rows;
}

bool CPropertyGridModel::HasChanges() const
{
    return std::any_of(
        m_rows.begin(), m_rows.end(), [](const Node* node) { return node->item.value != node->loadedValue; });
}

bool CPropertyGridModel::Matches(const QModelIndex& index, const QString& filter) const
{
    const Node* node = nodeOf(index);
    if (node == nullptr)
        return false;
    // The filter is trimmed first, and an empty filter shows everything. The search goes upward
    // through the captions of the node and its categories, then down through the children.
    // Children are counted in column ColName because rowCount reports them only for that column.
    const QString text = filter.trimmed();
    if (text.isEmpty())
        return true;
    // A row or category shows with a matching category around it...
    for (const Node* around = node; around != nullptr && around != m_root.get(); around = around->parent)
        if (around->caption.contains(text, Qt::CaseInsensitive))
            return true;
    // ...and a category with a matching row in it.
    for (int row = 0; row < rowCount(index.siblingAtColumn(ColName)); ++row)
        if (Matches(this->index(row, ColName, index.siblingAtColumn(ColName)), text))
            return true;
    // A row matches only through its own caption or the captions of its categories.
    return false;
}

// ---- Finding --------------------------------------------------------------------------

CPropertyGridModel::Node* CPropertyGridModel::findByName(const QString& name) const
{
    for (Node* node : m_rows)
        if (node->item.name == name)
            return node;
    return nullptr;
}

CPropertyGridModel::Node* CPropertyGridModel::findByKey(const char* key) const
{
    // Returns the first matching row in load order.
    for (Node* node : m_rows)
        if (keyIs(node->item, key))
            return node;
    return nullptr;
}

CPropertyGridModel::Node* CPropertyGridModel::siblingByKey(const Node* node, const char* key) const
{
    // Searches only rows under the same category. Every row has a parent, because addRow always
    // places it under at least one category.
    for (auto& child : node->parent->children)
        if (!child->isCategory && child.get() != node && keyIs(child->item, key))
            return child.get();
    return nullptr;
}

QModelIndex CPropertyGridModel::FindByName(const QString& name) const
{
    return indexOf(findByName(name), ColValue);
}

QModelIndex CPropertyGridModel::FindById(int id) const
{
    for (Node* node : m_rows)
        if (node->item.id == id)
            return indexOf(node, ColValue);
    return {};
}

// ---- Editing and rules ----------------------------------------------------------------

bool CPropertyGridModel::SetValueText(const QModelIndex& index, const QString& value)
{
    Node* node = nodeOf(index);
    // Buttons change only through ToggleButton.
    if (node == nullptr || node->readOnly() || node->item.kind == PROP_KIND_BUTTON)
        return false;
    if (node->item.kind == PROP_KIND_OPTION) {
        const auto& options = node->item.options;
        // An option row accepts only one of its shown captions, matched exactly.
        if (std::none_of(options.begin(), options.end(), [&](const PropOption& o) { return o.caption == value; }))
            return false;
    }
    const QString normalized = NormalizeValue(node->item, value);
    // An unchanged value returns true without running the rules or sending signals.
    if (normalized == node->item.value)
        return true;
    setRowValue(node, normalized);
    runChangeRules(node);
    return true;
}

bool CPropertyGridModel::ToggleButton(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    if (node == nullptr || node->isCategory || node->item.kind != PROP_KIND_BUTTON || node->readOnly())
        return false;
    // The button state is separate from item.value, so toggling it never affects HasChanges or
    // ChangedRole.
    node->buttonOn = !node->buttonOn;
    touch(node);
    runChangeRules(node);
    return true;
}

void CPropertyGridModel::setRowValue(Node* node, const QString& value)
{
    node->item.value = value;
    touch(node);
}

// valueChanged is emitted once, for the edited row only. Rows changed by the rules are reported
// only through touch and dataChanged.
void CPropertyGridModel::runChangeRules(Node* node)
{
    CLog::Instance().Write(QStringLiteral("value changed: ") + node->item.value, LOG_DEBUG);
    applyOptionDescription(node);
    // The send-mode rule runs before the captions are rebuilt, because it can move the destination
    // mode back to its loaded value.
    applySendModeRule(node);
    applyBaudRateRule(node);
    // Only changes to the transmit mode or the destination mode affect which destination rows are
    // in use.
    if (keyIs(node->item, "SendModeTransmit") || keyIs(node->item, "SendModeDest"))
        applyDestinationCaptions();
    emit valueChanged(indexOf(node, ColValue));
}

void CPropertyGridModel::applyOptionDescription(Node* node)
{
    if (node->item.kind != PROP_KIND_OPTION)
        return;
    // The description starts again from the item's text each time, so repeated calls do not pile
    // up option notes.
    node->description = node->item.description;
    for (const PropOption& option : node->item.options) {
        if (option.caption != node->item.value)
            continue;
        const QByteArray key = (option.raw + QStringLiteral("_desc")).toUtf8();
        const QString translation = m_texts.GetText(key.constData());
        // A result equal to the key itself is treated as no translation, and nothing is added.
        if (translation != QString::fromUtf8(key))
            node->description += QStringLiteral("\n[") + node->item.value + QStringLiteral("] ") + translation;
        break;
    }
    touch(node);
}

void CPropertyGridModel::applySendModeRule(Node* changed)
{
    // The changed row is used when it is the transmit row. Otherwise the first transmit row by key
    // is used, whatever row changed.
    Node* transmit
        = changed != nullptr && keyIs(changed->item, "SendModeTransmit") ? changed : findByKey("SendModeTransmit");
    if (transmit == nullptr)
        return;
    // Destination mode and unicast format apply only to unicast sending: otherwise
    // they are locked at their loaded values.
    const bool locked = rawValue(transmit->item) != QLatin1String("unicast_mode");
    for (const char* key : { "SendModeDest", "SendModeUnicastDataFmt" }) {
        // Only destination rows in the transmit row's own category are affected.
        Node* sibling = siblingByKey(transmit, key);
        if (sibling == nullptr)
            continue;
        sibling->locked = locked;
        if (locked)
            sibling->item.value = sibling->loadedValue;
        applyOptionDescription(sibling);
        touch(sibling);
    }
}

void CPropertyGridModel::applyBaudRateRule(Node* changed)
{
    // Any variant of BaudRate counts. Its interval row must be in the same category.
    if (!keyIs(changed->item, "BaudRate"))
        return;
    Node* interval = siblingByKey(changed, "SerialInterval_QorMesh");
    if (interval == nullptr)
        return;
    // For example, changing the baud rate to "9600" sets the interval to "15", and an unlisted
    // rate gives "2". Putting the loaded baud rate back restores the interval's own loaded value.
    const QString value = changed->item.value != changed->loadedValue
        ? QString::number(IntervalForBaudRate(ParseDecimalLenient(changed->item.value)))
        : interval->loadedValue;
    // The interval is set directly, so its own change rules and valueChanged do not run.
    setRowValue(interval, NormalizeValue(interval->item, value));
}

void CPropertyGridModel::applyDestinationCaptions()
{
    Node* transmit = findByKey("SendModeTransmit");
    Node* mode = findByKey("SendModeDest");
    Node* address = findByKey("DstAddr");
    Node* mac = findByKey("DstMAC");
    Node* group = findByKey("DestGroup");
    // All five rows must exist, otherwise the captions are left as they are.
    if (!transmit || !mode || !address || !mac || !group)
        return;
    const QString sending = rawValue(transmit->item);
    const bool unicast = sending == QLatin1String("unicast_mode");
    const bool byNodeId = rawValue(mode->item) == QLatin1String("dest_node_id");
    // For example, unicast with dest_node_id marks the address row in use and the MAC and group
    // rows not used. "group_mode" marks only the group row in use.
    const std::pair<Node*, bool> uses[] = { { address, unicast && byNodeId }, { mac, unicast && !byNodeId },
        { group, !unicast && sending == QLatin1String("group_mode") } };
    for (auto [node, inUse] : uses) {
        // The caption is rebuilt from item.name each time, so the bracket never stacks up.
        node->caption
            = node->item.name + QStringLiteral(" [") + text(inUse ? "in_use" : "not_used") + QStringLiteral("]");
        touch(node);
    }
}

void CPropertyGridModel::touch(Node* node)
{
    if (m_building)
        return; // the reset that ends the build tells the views
    const QModelIndex first = indexOf(node, ColName);
    // Covers every column of the row, from the name to the value.
    if (first.isValid())
        emit dataChanged(first, indexOf(node, ColValue));
}

// ---- Qt model -------------------------------------------------------------------------

CPropertyGridModel::Node* CPropertyGridModel::nodeOf(const QModelIndex& index) const
{
    // An index from another model is rejected, so its internal pointer is never treated as a Node.
    return index.isValid() && index.model() == this ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex CPropertyGridModel::indexOf(const Node* node, int column) const
{
    if (node == nullptr || node == m_root.get())
        return {};
    // Computing the row means a linear search of the siblings.
    return createIndex(node->row(), column, const_cast<Node*>(node));
}

QModelIndex CPropertyGridModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* owner = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (owner == nullptr || row < 0 || column < 0 || column >= ColumnCount
        || row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, column, owner->children[static_cast<size_t>(row)].get());
}

QModelIndex CPropertyGridModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    return node != nullptr ? indexOf(node->parent, ColName) : QModelIndex();
}

int CPropertyGridModel::rowCount(const QModelIndex& parent) const
{
    // Only the name column has children, as tree views expect.
    if (parent.isValid() && parent.column() != ColName)
        return 0;
    const Node* owner = parent.isValid() ? nodeOf(parent) : m_root.get();
    return owner != nullptr ? static_cast<int>(owner->children.size()) : 0;
}

int CPropertyGridModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant CPropertyGridModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (node == nullptr)
        return {};
    const bool valueCell = index.column() == ColValue;
    switch (role) {
    case Qt::DisplayRole:
        if (!valueCell)
            return node->caption;
        if (node->isCategory)
            return {};
        // Hex values are shown with "0x" but edited without it. normalizeHex would strip the
        // prefix anyway.
        if (node->item.kind == PROP_KIND_HEX)
            return QStringLiteral("0x") + node->item.value;
        // A button shows its name in the value cell, since it holds no value.
        return node->item.kind == PROP_KIND_BUTTON ? node->item.name : node->item.value;
    case Qt::EditRole: return valueCell && !node->isCategory ? QVariant(node->item.value) : QVariant();
    case Qt::ToolTipRole: return {};
    // Categories report kind -1 and id -1, so delegates can tell them apart from rows.
    case KindRole: return node->isCategory ? -1 : node->item.kind;
    case MinRole: return node->item.min;
    case MaxRole: return node->item.max;
    case OptionsRole: {
        QStringList captions;
        for (const PropOption& option : node->item.options)
            captions << option.caption;
        return captions;
    }
    case DescriptionRole: return node->description;
    case ReadOnlyRole: return node->readOnly();
    case ChangedRole: return !node->isCategory && node->item.value != node->loadedValue;
    case ButtonOnRole: return node->buttonOn;
    case PropIdRole: return node->isCategory ? -1 : node->item.id;
    default: return {};
    }
}

bool CPropertyGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only value-column edits are accepted, and they go through the same checks and rules as
    // SetValueText.
    if (role != Qt::EditRole || index.column() != ColValue)
        return false;
    return SetValueText(index, value.toString());
}

Qt::ItemFlags CPropertyGridModel::flags(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    if (node == nullptr)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the value cell of a writable row that is not a button can be edited.
    if (index.column() == ColValue && !node->readOnly() && node->item.kind != PROP_KIND_BUTTON)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant CPropertyGridModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}
