/*
 * Handles the group, black-list and white-list messages for the current device. Each handler calls
 * the radio core, copies any returned table into the request's `result` vector, and sets `ok` to 1
 * or 0. On failure it shows a warning to the request's owner. The black-list and white-list switch
 * messages share one template that either reads or writes. Every write first needs a passed login
 * check.
 */
#include "controllers/lists/list_controller.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>

#include "controllers/common/device_context.h"
#include "foundation/text_format.h"
#include "services/radio_core/radio_core_api.h"

namespace {

// Names of the list operations by operation code, from 0 to 3; `listFailure` picks one with
// `operation & 3`.
const char* const kOperationKeys[] = { "get", "add", "clear", "delete" };
constexpr int kOperationAdd = 1;
constexpr int kOperationDelete = 3;

// Formats the eight bytes as upper-case hex joined by colons, for example
// "01:A2:00:00:00:00:00:FF".
QString macText(const std::array<uint8_t, 8>& mac)
{
    QStringList parts;
    for (uint8_t b : mac)
        parts << QString::asprintf("%02X", b);
    return parts.join(QLatin1Char(':'));
}

} // namespace

CListController::CListController(CDeviceContext& device)
    : m_device(device)
{
    m_events.On<MSG_ALTER_GROUP>(&CListController::onAlterGroup);
    m_events.On<MSG_BLACKLIST_ENABLE>(&CListController::onBlacklistEnable);
    m_events.On<MSG_WHITELIST_ENABLE>(&CListController::onWhitelistEnable);
    m_events.On<MSG_ALTER_BLACKLIST>(&CListController::onAlterBlacklist);
    m_events.On<MSG_ALTER_WHITELIST>(&CListController::onAlterWhitelist);
}

// Fills the failure format text with the operation's name and the device's last error text.
// Because of the mask, operation 5 is named like operation 1 ("add").
QString CListController::listFailure(const char* formatKey, int operation)
{
    return FormatText(m_device.Text(formatKey), { m_device.Text(kOperationKeys[operation & 3]), m_device.ErrorText() });
}

void CListController::onAlterGroup(GroupRequest& request, int& ok)
{
    // Cleared first, so a failed call leaves the caller an empty result.
    request.result.clear();
    GroupList list {};
    if (!m_device.Api().AlterDeviceGroup(m_device.Handle(), request.operation, request.group, &list)) {
        m_device.Show(listFailure("tip_alter_group", request.operation), MessageIcon::Warning, request.owner);
        ok = 0;
        return;
    }
    // The device-reported count is clamped to the array's size, so a bad count never reads past
    // `groups`.
    const int count = std::clamp(list.count, 0, static_cast<int>(std::size(list.groups)));
    request.result.assign(list.groups, list.groups + count);
    ok = 1;
}

template <class Request> void CListController::listEnable(Request& request, int& ok, bool blacklist)
{
    IRadioCoreApi& api = m_device.Api();
    const int handle = m_device.Handle();
    // Reads need no login; only writes are guarded by the login check below.
    const bool read = request.get != 0;
    if (read) {
        int current = 0;
        ok = (blacklist ? api.GetBlacklistEnable(handle, &current) : api.GetWhitelistEnable(handle, &current)) ? 1 : 0;
        if (ok)
            request.enableValue = current;
    } else {
        // A failed login check returns without showing a result message.
        if (!m_device.LoginCheck()) {
            ok = 0;
            return;
        }
        const int value = request.enableValue;
        ok = (blacklist ? api.SetBlacklistEnable(handle, value) : api.SetWhitelistEnable(handle, value)) ? 1 : 0;
    }
    // Both reads and writes report their outcome to the request's owner.
    if (ok)
        m_device.Show(
            m_device.Text(read ? "tip_getting_ok" : "tip_setting_ok"), MessageIcon::Information, request.owner);
    else
        m_device.Show(
            m_device.FailureB(read ? "tip_getting_fail" : "tip_setting_fail"), MessageIcon::Warning, request.owner);
}

void CListController::onBlacklistEnable(BlacklistRequest& request, int& ok)
{
    listEnable(request, ok, true);
}

void CListController::onWhitelistEnable(WhitelistRequest& request, int& ok)
{
    listEnable(request, ok, false);
}

void CListController::onAlterBlacklist(BlacklistRequest& request, int& ok)
{
    // Operation 0 is the get operation, so only changing operations need a login.
    if (request.operation != 0 && !m_device.LoginCheck()) {
        ok = 0;
        return;
    }
    request.result.clear();
    // The table is allocated on the heap and zeroed before the call fills it.
    auto table = std::make_unique<BlacklistTable>();
    std::memset(table.get(), 0, sizeof *table);
    if (!m_device.Api().AlterBlacklist(
            m_device.Handle(), request.operation, request.panId, request.channelMask, table.get())) {
        m_device.Show(listFailure("tip_alter_blacklist", request.operation), MessageIcon::Warning, request.owner);
        ok = 0;
        return;
    }
    // The count is clamped to the entry array so a bad count cannot read past it.
    const int count = std::clamp(table->count, 0, static_cast<int>(std::size(table->entries)));
    for (int i = 0; i < count; ++i)
        request.result.emplace_back(table->entries[i].first, table->entries[i].second);
    ok = 1;
}

void CListController::onAlterWhitelist(WhitelistRequest& request, int& ok)
{
    // Unlike the black list, every white-list operation needs a login, even a read.
    if (!m_device.LoginCheck()) {
        ok = 0;
        return;
    }
    request.result.clear();
    auto table = std::make_unique<WhitelistTable>();
    std::memset(table.get(), 0, sizeof *table);
    if (!m_device.Api().AlterWhitelist(m_device.Handle(), request.operation, request.mac.data(), table.get())) {
        QString message;
        // Only add and delete carry a MAC worth naming, so only their failure text starts with it.
        if (request.operation == kOperationAdd || request.operation == kOperationDelete)
            message = QStringLiteral("MAC = ") + macText(request.mac) + QLatin1Char('\n');
        m_device.Show(
            message + listFailure("tip_alter_whitelist", request.operation), MessageIcon::Warning, request.owner);
        ok = 0;
        return;
    }
    const int count = std::clamp(table->count, 0, static_cast<int>(std::size(table->entries)));
    for (int i = 0; i < count; ++i) {
        std::array<uint8_t, 8> mac {};
        // Each table entry is copied as eight raw bytes into its own array.
        std::memcpy(mac.data(), table->entries[i], mac.size());
        request.result.push_back(mac);
    }
    ok = 1;
}
