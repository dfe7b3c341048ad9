#pragma once

#include <QAbstractItemModel>

#include <functional>
#include <vector>

#include "hub/events/module.h"

class CConfigDocument;

// The device tree: the known modules grouped by their role cell (local, and
// remote with the number of remote modules in brackets). Top-level rows are the
// groups; their children are the modules.
class CDeviceListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ColIcon = 0, ColRole, ColWorkType, ColAddress, ColChannel, ColNetworkId, ColConfig, ColumnCount };
    enum Role { HandleRole = Qt::UserRole + 1, LoadedRole, IsGroupRole, IsLocalRole };

    explicit CDeviceListModel(const CConfigDocument& texts, QObject* parent = nullptr);

    // Icon of a role (0 local, 1 remote) for the icon column; set by the widget.
    void SetIconProvider(std::function<QVariant(int)> provider) { m_icon = std::move(provider); }

    // A known handle gets the new texts; a new one is appended. Returns its index.
    QModelIndex AddOrReplace(const DeviceInfo& info);
    void Clear();
    void MarkLoaded(int handle); // every other module unmarked
    bool Remove(int handle);
    void RemoveRemotes(); // keeps the local module and its mark
    int RemoteCount() const;
    // The first local module, if any.
    const DeviceInfo* Local() const;
    const DeviceInfo* DeviceAt(const QModelIndex& index) const;
    QModelIndex IndexOf(int handle) const;
    static bool IsLocal(const DeviceInfo& info) { return info.role == DeviceRole::Local; }
    // The role as the list shows it.
    QString RoleText(DeviceRole role) const;
    int DeviceCount() const { return static_cast<int>(m_rows.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Record {
        DeviceInfo info;
        QString roleCell; // role text, with " (n)" for remote modules
        bool loaded = false;
    };
    static constexpr quintptr kGroupId = ~quintptr(0);

    void refreshRemoteCount();
    void rebuildGroups();
    const Record* recordOf(const QModelIndex& index) const;

    const CConfigDocument& m_texts;
    std::function<QVariant(int)> m_icon;
    std::vector<Record> m_rows; // in the order the modules were added
    std::vector<QString> m_groups; // group captions in order of first appearance
    std::vector<std::vector<size_t>> m_groupRows; // record indexes per group
};
