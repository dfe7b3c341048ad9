#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <vector>

#include "hub/events/module.h"

class CConfigDocument;

// The configuration grid: categories from the "##" group paths, one row per
// property with a copy of its PropItem, and the rules that tie some send-mode
// settings together. Column 0 holds captions, column 1 values.
class CPropertyGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ColName = 0, ColValue = 1, ColumnCount = 2 };
    enum Role {
        KindRole = Qt::UserRole + 1, // PropKind of a property row; -1 for a category
        MinRole,
        MaxRole,
        OptionsRole, // QStringList of the translated option texts
        DescriptionRole,
        ReadOnlyRole,
        ChangedRole, // the value differs from the loaded one
        ButtonOnRole,
        PropIdRole,
    };

    explicit CPropertyGridModel(const CConfigDocument& texts, QObject* parent = nullptr);
    ~CPropertyGridModel() override;

    // Rebuilds the grid from copies of the rows, then applies the send-mode rule and
    // the destination captions once. notLoaded: the rows were never read from the
    // module; they are shown read-only and cannot be saved.
    void Load(const std::vector<PropItem>& items, bool notLoaded = false);
    void Clear();
    bool IsEmpty() const { return m_rows.empty(); }
    bool NotLoaded() const { return m_notLoaded; }
    // Rows read from a module are there to be saved.
    bool CanSave() const { return !m_rows.empty() && !m_notLoaded; }

    // The rows as loaded, with their current values: what a save sends.
    std::vector<PropItem> Rows() const;
    // True when some row's value differs from the one it was loaded with.
    bool HasChanges() const;
    // The grid's filter: a row shows when its caption or a category around it contains
    // the text (any case), a category also when one of its rows does; all for no text.
    bool Matches(const QModelIndex& index, const QString& filter) const;

    // Sets a row's value from text through its kind's rule, then runs the change
    // rules. False for categories, read-only rows and texts the kind refuses.
    bool SetValueText(const QModelIndex& index, const QString& text);
    // A button row: flips its on/off state and reports a value change.
    bool ToggleButton(const QModelIndex& index);

    // The value cell of the first row whose property name (translated) is `name`.
    QModelIndex FindByName(const QString& name) const;
    QModelIndex FindById(int id) const;
    // The node type of a QorMesh module ("WorkType_QorMesh") as loaded: its raw
    // option text, such as "coordinator_dev"; empty without that row.
    const QString& NodeType() const { return m_nodeType; }

    // The value as a row of `kind` keeps it (also used when rows are built).
    static QString NormalizeValue(const PropItem& item, const QString& text);
    // A minimum or maximum as the grid uses it: truncated, saturated to 64 bits.
    static qint64 Limit(double value);
    // Serial frame interval for a baud rate.
    static int IntervalForBaudRate(int baudRate);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A row's value changed through the user (or a rule it triggered).
    void valueChanged(const QModelIndex& valueIndex);

private:
    struct Node;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node, int column) const;
    Node* category(Node* parent, const QString& caption);
    void addRow(const PropItem& item);
    Node* findByName(const QString& name) const;
    Node* findByKey(const char* key) const;
    Node* siblingByKey(const Node* node, const char* key) const;
    QString text(const char* key) const;
    void touch(Node* node);
    void setRowValue(Node* node, const QString& value);
    void applyOptionDescription(Node* node);
    void applySendModeRule(Node* changed);
    void applyBaudRateRule(Node* changed);
    void applyDestinationCaptions();
    void runChangeRules(Node* node);

    const CConfigDocument& m_texts;
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_rows; // property rows in load order
    QString m_nodeType;
    bool m_building = false;
    bool m_notLoaded = false;
};
