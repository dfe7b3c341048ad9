/*
 * Presents the known modules as a two-level tree. m_rows keeps one record per handle in the order
 * added. rebuildGroups indexes those records by their role cell: top-level indexes carry kGroupId
 * as their internal id, and module indexes carry the number of their group. Every add or remove
 * resets the whole model. Remote role cells include the remote count, so refreshRemoteCount must
 * run before rebuildGroups, or the group captions go stale.
 */
#include "models/module/device_list_model.h"

#include <algorithm>

#include "foundation/config_document.h"
#include "models/module/module_rules.h"

CDeviceListModel::CDeviceListModel(const CConfigDocument& texts, QObject* parent)
    : QAbstractItemModel(parent)
    , m_texts(texts)
{
}

QString CDeviceListModel::RoleText(DeviceRole role) const
{
    return m_texts.GetText(RoleKey(role));
}

QModelIndex CDeviceListModel::AddOrReplace(const DeviceInfo& info)
{
    // A full reset is used because an add can create a group or change the remote caption of every
    // remote row.
    beginResetModel();
    // The handle identifies a module, so a known handle is replaced in place and keeps its
    // position and loaded mark.
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Record& r) { return r.info.handle == info.handle; });
    if (it != m_rows.end()) {
        it->info = info;
    } else {
        // A new module starts unmarked. Its role cell is filled in by refreshRemoteCount just
        // below.
        m_rows.push_back({ info, RoleText(info.role), false });
    }
    // The remote count is part of the remote captions, and the groups are keyed by caption, so the
    // count is refreshed before the regrouping.
    refreshRemoteCount();
    rebuildGroups();
    endResetModel();
    // The index is taken after the reset and always points to column 0 of the module's row.
    return IndexOf(info.handle);
}

void CDeviceListModel::Clear()
{
    // No count refresh is needed here because no rows remain.
    beginResetModel();
    m_rows.clear();
    rebuildGroups();
    endResetModel();
}

void CDeviceListModel::MarkLoaded(int handle)
{
    // Only the matching record is marked. An unknown handle leaves every record unmarked.
    for (Record& record : m_rows)
        record.loaded = record.info.handle == handle;
    // The layout does not change here, so dataChanged covers every module row of each group across
    // all columns instead of resetting. Group rows are not included.
    for (int g = 0; g < rowCount(); ++g) {
        const QModelIndex group = index(g, 0);
        const int children = rowCount(group);
        if (children > 0)
            emit dataChanged(index(0, 0, group), index(children - 1, ColumnCount - 1, group));
    }
}

bool CDeviceListModel::Remove(int handle)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Record& r) { return r.info.handle == handle; });
    // An unknown handle returns false without resetting the model.
    if (it == m_rows.end())
        return false;
    beginResetModel();
    m_rows.erase(it);
    refreshRemoteCount();
    rebuildGroups();
    endResetModel();
    return true;
}

void CDeviceListModel::RemoveRemotes()
{
    beginResetModel();
    // Only local records survive, and their loaded marks are kept.
    std::erase_if(m_rows, [](const Record& r) { return !IsLocal(r.info); });
    refreshRemoteCount();
    rebuildGroups();
    endResetModel();
}

int CDeviceListModel::RemoteCount() const
{
    // Counted by scanning all records on each call.
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const Record& r) { return !IsLocal(r.info); }));
}

const DeviceInfo* CDeviceListModel::Local() const
{
    for (const Record& record : m_rows)
        if (IsLocal(record.info))
            return &record.info;
    return nullptr;
}

void CDeviceListModel::refreshRemoteCount()
{
    // Every non-local role maps to the same key, so all remote rows share one caption and one
    // group. For example, with three remote modules each remote cell reads as the remote text
    // followed by " (3)".
    const QString suffix = QStringLiteral(" (%1)").arg(RemoteCount());
    for (Record& record : m_rows)
        record.roleCell = RoleText(record.info.role) + (IsLocal(record.info) ? QString() : suffix);
}

// Groups appear in the order their caption first occurs. Inside a group, records keep the order
// they were added.
void CDeviceListModel::rebuildGroups()
{
    m_groups.clear();
    m_groupRows.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto it = std::find(m_groups.begin(), m_groups.end(), m_rows[i].roleCell);
        if (it == m_groups.end()) {
            m_groups.push_back(m_rows[i].roleCell);
            m_groupRows.emplace_back();
            it = m_groups.end() - 1;
        }
        // For example, rows [local, remoteA, remoteB] give m_groups [local, remote (2)] and
        // m_groupRows [[0], [1, 2]].
        m_groupRows[static_cast<size_t>(it - m_groups.begin())].push_back(i);
    }
}

const CDeviceListModel::Record* CDeviceListModel::recordOf(const QModelIndex& index) const
{
    // Group indexes have no record behind them.
    if (!index.isValid() || index.internalId() == kGroupId)
        return nullptr;
    // A module index stores its group number as its internal id.
    const size_t group = index.internalId();
    // Both bounds are checked so an index kept from before a reset returns null instead of reading
    // past the vectors.
    if (group >= m_groupRows.size() || index.row() >= static_cast<int>(m_groupRows[group].size()))
        return nullptr;
    return &m_rows[m_groupRows[group][static_cast<size_t>(index.row())]];
}

const DeviceInfo* CDeviceListModel::DeviceAt(const QModelIndex& index) const
{
    const Record* record = recordOf(index);
    return record != nullptr ? &record->info : nullptr;
}

QModelIndex CDeviceListModel::IndexOf(int handle) const
{
    // Searched group by group. The index found is always in column 0.
    for (size_t g = 0; g < m_groupRows.size(); ++g)
        for (size_t r = 0; r < m_groupRows[g].size(); ++r)
            if (m_rows[m_groupRows[g][r]].info.handle == handle)
                return createIndex(static_cast<int>(r), 0, static_cast<quintptr>(g));
    return {};
}

QModelIndex CDeviceListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    // Top-level rows are the groups. Their indexes all carry kGroupId.
    if (!parent.isValid())
        return row < static_cast<int>(m_groups.size()) ? createIndex(row, column, kGroupId) : QModelIndex();
    // Only a group index can have module children.
    if (parent.internalId() != kGroupId || parent.row() >= static_cast<int>(m_groupRows.size()))
        return {};
    const auto& rows = m_groupRows[static_cast<size_t>(parent.row())];
    return row < static_cast<int>(rows.size()) ? createIndex(row, column, static_cast<quintptr>(parent.row()))
                                               : QModelIndex();
}

QModelIndex CDeviceListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupId)
        return {};
    // The child's internal id is its group's row, and the parent index is given column 0.
    return createIndex(static_cast<int>(child.internalId()), 0, kGroupId);
}

int CDeviceListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    // Children hang only under column 0 of a group, which is the column tree views ask about.
    if (parent.internalId() != kGroupId || parent.column() != 0 || parent.row() >= static_cast<int>(m_groupRows.size()))
        return 0;
    return static_cast<int>(m_groupRows[static_cast<size_t>(parent.row())].size());
}

int CDeviceListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant CDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // A group row answers IsGroupRole and shows its caption only in column 0. Every other role and
    // column is empty.
    if (index.internalId() == kGroupId) {
        if (role == IsGroupRole)
            return true;
        const bool caption = role == Qt::DisplayRole && index.column() == 0;
        return caption && index.row() < static_cast<int>(m_groups.size()) ? QVariant(m_groups[index.row()])
                                                                          : QVariant();
    }
    const Record* record = recordOf(index);
    if (record == nullptr)
        return {};
    switch (role) {
    case HandleRole: return record->info.handle;
    case LoadedRole: return record->loaded;
    case IsGroupRole: return false;
    case IsLocalRole: return IsLocal(record->info);
    case Qt::DecorationRole:
        // The icon comes only from the provider set by SetIconProvider: 0 for the local module, 1
        // for a remote one. Without a provider there is no icon.
        return index.column() == ColIcon && m_icon ? m_icon(IsLocal(record->info) ? 0 : 1) : QVariant();
    case Qt::DisplayRole: break;
    default: return {};
    }
    switch (index.column()) {
    case ColRole: return record->roleCell;
    case ColWorkType: return record->info.workType;
    case ColAddress: return record->info.address;
    case ColChannel: return record->info.channel;
    case ColNetworkId: return record->info.networkId;
    // ColIcon and ColConfig show no text.
    default: return {};
    }
}

QVariant CDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The icon column has no header text. The array is sized by ColumnCount, so each column has an
    // entry.
    static const char* const kKeys[ColumnCount]
        = { nullptr, "dev_origin", "dev_treaty", "dev_addr", "dev_channel", "dev_panid", "dev_config" };
    return section >= 0 && section < ColumnCount && kKeys[section] != nullptr
        ? QVariant(m_texts.GetText(kKeys[section]))
        : QVariant();
}

Qt::ItemFlags CDeviceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows can be expanded but not selected.
    return index.internalId() == kGroupId ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
