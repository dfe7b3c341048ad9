#pragma once

#include <QAbstractTableModel>

#include "models/terminal/command_file.h"

class CConfigDocument;

// The rows of one protocol tab of the command list. Cells other than the send
// button are editable; rows move by drag and drop within and between tabs.
class CCommandTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColSend = 0, ColName, ColType, ColData, ColComment, ColumnCount };
    static constexpr const char* kMimeType = "application/x-radiodesk-commands";

    CCommandTableModel(CommandProtocol protocol, const CConfigDocument& texts, QObject* parent = nullptr);

    const CommandProtocol& Protocol() const { return m_protocol; }
    const QString& Name() const { return m_protocol.name; }
    const CommandRow& Row(int row) const { return m_protocol.rows.at(static_cast<size_t>(row)); }

    // Appends a row named by "fmt_cmd_name" with the next row number and the
    // data "AB BC CD ".
    void AddDefaultRow();
    void AppendRow(const CommandRow& row);
    // Removes the given rows (any order, duplicates ignored).
    void RemoveRowsAt(QList<int> rows);

    // Filter rule: an empty (trimmed) filter shows every row; otherwise a row shows
    // when a visible column's text contains it (case-sensitive).
    bool RowMatches(int row, const QString& filter) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

private:
    QString* cell(int row, int column);

    CommandProtocol m_protocol;
    const CConfigDocument& m_texts;
};
