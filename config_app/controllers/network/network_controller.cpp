/*
 * Handles the network messages for the current device: the self-organising network switch, route
 * detection and setting, test sends, the nearby-network search, and rewriting the network id and
 * channel. Destination addresses arrive as text and are parsed leniently as hex. Results either
 * return in the request, are delivered to the owning window through the hub, or are shown as a
 * message. Writes are gated by the login check. Joining a network rewrites properties from the
 * session's loaded lists and hands any failures to the module loader.
 */
#include "controllers/network/network_controller.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

#include "controllers/common/device_context.h"
#include "controllers/common/module_loader.h"
#include "foundation/property_ids.h"
#include "foundation/text_numbers.h"
#include "hub/events/remote.h"
#include "hub/message_hub.h"
#include "services/radio_core/device_session.h"

namespace {

constexpr int kFirstChannel = 11; // channels 11 to 26 are the bits 0 to 15 of a mask

// Only the low 16 bits are printed, so 0x12345 gives "0x2345".
QString hex4(unsigned value)
{
    return QString::asprintf("0x%04X", value & 0xFFFF);
}

bool isChannelProperty(int id)
{
    return std::find(std::begin(kChannelProperties), std::end(kChannelProperties), id) != std::end(kChannelProperties);
}

// A channel record set to the option whose value is `channel`; false without one.
bool setChannelOption(PropertyItem& record, int channel)
{
    // The option count is clamped to [0, QVWL_MAX_OPTIONS] so a bad count cannot scan past
    // `options`.
    const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
    const auto* option = std::find_if(
        record.options, record.options + count, [&](const PropertyOption& o) { return o.value == channel; });
    if (option == record.options + count)
        return false;
    // The record's value takes the option's text, not its number, as the device stores option
    // values by text.
    std::memcpy(record.value, option->text, sizeof record.value);
    return true;
}

} // namespace

CNetworkController::CNetworkController(CDeviceContext& device, CModuleLoader& loader)
    : m_device(device)
    , m_loader(loader)
{
    m_events.On<MSG_ADHOC_NETWORK>(&CNetworkController::onAdHocNetwork);
    m_events.On<MSG_DETECT_ROUTE>(&CNetworkController::onDetectRoute);
    m_events.On<MSG_SET_ROUTE>(&CNetworkController::onSetRoute);
    m_events.On<MSG_SEND_TEST>(&CNetworkController::onSendTest);
    m_events.On<MSG_SEARCH_NEAR_NET>(&CNetworkController::onSearchNearNet);
    m_events.On<MSG_SET_NETWORK>(&CNetworkController::onSetNetwork);
}

void CNetworkController::onAdHocNetwork(AdHocRequest& request)
{
    IRadioCoreApi& api = m_device.Api();
    // The device's option is 0 for master and 1 otherwise; the read branch converts it back the
    // same way.
    AdHocParam param { request.enabled, request.master ? 0 : 1 };
    if (request.write) {
        // A failed login leaves `resultText` as the caller set it.
        if (!m_device.LoginCheck()) {
            request.ok = false;
            return;
        }
        request.ok = api.SetAdHocNetwork(m_device.Handle(), &param) != 0;
        request.resultText = request.ok ? m_device.Text("tip_self_net_ok") : m_device.FailureB("tip_self_net_fail");
        return;
    }
    request.ok = api.GetAdHocNetwork(m_device.Handle(), &param) != 0;
    if (request.ok) {
        request.enabled = param.enable;
        request.master = param.option == 0;
    }
    request.resultText = request.ok ? m_device.Text("tip_self_net_get_ok") : m_device.FailureB("tip_self_net_get_fail");
}

void CNetworkController::onDetectRoute(RouteRequest& request)
{
    IRadioCoreApi& api = m_device.Api();
    RouteTable table {};
    // Text such as "0x1A" or "1a" parses to 0x1A, and only the low 16 bits are kept.
    const auto destination = static_cast<uint16_t>(ParseHexLenient(request.destination));
    const int ok = request.local ? api.DetectRouteTableLocal(m_device.DeviceType(), destination, &table)
                                 : api.DetectRouteTable(m_device.DeviceType(), destination, &table);
    if (!ok) {
        // On failure nothing is delivered; only the error message reaches the owner.
        m_device.Show(m_device.FailureA("tip_router_search_fail"), MessageIcon::Error, request.owner);
        return;
    }
    QStringList hops;
    // The hop count is bounded by the array so a bad count cannot read past `hops`; the path reads
    // like "0x0001 -> 0x0005".
    for (size_t i = 0; i < std::min<size_t>(table.count, std::size(table.hops)); ++i)
        hops << hex4(table.hops[i]);
    request.resultPath = hops.join(QStringLiteral(" -> "));
    m_device.Hub().Deliver<MSG_ROUTE_DETECTED>(request.owner, request);
}

void CNetworkController::onSetRoute(const RouteTableRequest& request)
{
    if (!m_device.LoginCheck())
        return;
    RouteTable table {};
    // Parsing is limited to the table's capacity, so too many hops, an empty list or a bad token
    // all give nullopt.
    const auto hops = ParseRouteHops(request.hops, std::size(table.hops));
    if (!hops) {
        m_device.Show(m_device.Text("tip_router_input_err"), MessageIcon::Error, request.owner);
        return;
    }
    // The parser's size limit keeps this count within `hops`, so the copy below fits.
    table.count = static_cast<uint8_t>(hops->size());
    std::copy(hops->begin(), hops->end(), table.hops);
    const auto destination = static_cast<uint16_t>(ParseHexLenient(request.destination));
    if (m_device.Api().SetRouteTable(m_device.DeviceType(), destination, &table))
        m_device.Show(m_device.Text("tip_router_set_ok"), MessageIcon::Information, request.owner);
    else
        m_device.Show(m_device.FailureA("tip_router_set_fail"), MessageIcon::Error, request.owner);
}

void CNetworkController::onSendTest(const SendTestRequest& request)
{
    IRadioCoreApi& api = m_device.Api();
    const auto destination = static_cast<uint16_t>(ParseHexLenient(request.destination));
    // A broadcast ignores the parsed destination.
    const int ok = request.unicast ? api.SendUnicast(m_device.DeviceType(), destination, request.bytes, request.length)
                                   : api.SendBroadcast(m_device.DeviceType(), request.bytes, request.length);
    if (ok)
        m_device.Show(m_device.Text("tip_router_send_data_ok"), MessageIcon::Information, request.owner);
    else
        m_device.Show(m_device.FailureA("tip_router_send_data_fail"), MessageIcon::Error, request.owner);
}

void CNetworkController::onSearchNearNet(const NearNetRequest& request, int& ok)
{
    IRadioCoreApi& api = m_device.Api();
    const int handle = m_device.Handle();
    // The owner is told which channel is being searched before the search call runs.
    m_device.Hub().Deliver<MSG_SEARCH_CHANNEL>(request.owner, request.channel);
    // Channels 11 to 26 map to bits 0 to 15; any other channel selects none.
    const int shift = request.channel - kFirstChannel;
    // For example channel 15 gives shift 4 and mask 0x10; channel 27 gives 0.
    const int mask = shift >= 0 && shift < 16 ? (1 << shift) : 0;
    const int count = api.SearchNearNetwork(handle, mask, request.timePerChannelMs);
    if (count < 0) {
        m_device.Show(m_device.FailureA("tip_search_network_fail"), MessageIcon::Error, request.owner);
        ok = 0;
        return;
    }
    // Entries the API does not return with 1 are skipped, and `ok` is still 1 when none are found.
    for (int i = 0; i < count; ++i) {
        NearNetworkInfo network {};
        if (api.GetNearNetworkByIndex(handle, i, &network) != 1)
            continue;
        const NearNetRecord record { hex4(network.network), QString::number(network.channel), hex4(network.panId),
            QStringLiteral("%1 dBm").arg(network.rssi), network.allowJoin };
        m_device.Hub().Deliver<MSG_NEAR_NET_FOUND>(request.owner, record);
    }
    ok = 1;
}

void CNetworkController::onSetNetwork(const QString& networkId, const QString& channelText)
{
    if (!m_device.LoginCheck())
        return;
    const int channel = ParseDecimalLenient(channelText);
    // The shared pointer keeps the lists alive for the whole loop.
    const std::shared_ptr<const CModuleLists> lists = m_device.Session().Lists();
    QStringList notWritten;
    for (size_t i = 0; i < lists->raw.size(); ++i) {
        // Each record is a copy, so the session's lists stay unchanged whatever the device
        // accepts.
        PropertyItem record = lists->raw[i];
        // The PAN id takes the id text; a channel record is written only when an option matches
        // the channel; every other record is skipped.
        if (record.id == PROP_PAN_ID)
            CopyTextField(record.value, sizeof record.value, networkId);
        else if (!isChannelProperty(record.id) || !setChannelOption(record, channel))
            continue;
        // A failed record is named by the display name at the same index, or by its id when
        // `items` is shorter than `raw`.
        if (!m_device.Api().SetProperty(m_device.Handle(), &record))
            notWritten << (i < lists->items.size() ? lists->items[i].name : QString::number(record.id));
    }
    // The names of unwritten records, possibly none, are passed to the loader with a warning icon.
    m_loader.SubmitAndReport(notWritten, MessageIcon::Warning);
}
