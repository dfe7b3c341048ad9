/*
 * Turns RadioCore's fixed-size C records into the program's own values, and turns link settings
 * back into RadioCore records. Error codes become language keys. Property records become
 * translated grid rows, each given a group from a fixed id table. Property 0's chosen option
 * becomes a work type. The functions share no state. Every text comes from the CConfigDocument
 * passed in, so results follow its current language. Fixed-width char fields are read with
 * strnlen, so a field with no terminating zero stops at its capacity.
 */
#include "services/radio_core/radio_core_rules.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/config_document.h"
#include "foundation/property_ids.h"
#include "foundation/text_numbers.h"

namespace {

// Indexed directly by the library's last-error code, so the order matters: 18 entries cover codes
// 0 to 17, and entry 1 is itself "unknown".
constexpr const char* kErrorKeys[] = {
    "err_success",
    "unknown",
    "err_dev_not_connect",
    "err_dev_not_exist",
    "err_dev_already_exist",
    "err_communication_error",
    "err_not_load_dev_prop",
    "err_index_not_exist",
    "err_prop_item_not_exist",
    "err_operate_not_support",
    "err_forbid_change_readonly",
    "err_panid_not_match",
    "err_xml_parse_fail",
    "err_open_file",
    "err_dev_type_not_match",
    "err_data_length_overflow",
    "err_dev_response_failed",
    "err_login_password_wrong",
};

// One row of the group table: the property ids that belong to the translated outer group, and,
// when inner is set, a subgroup joined as outer##inner.
struct GroupRule {
    std::vector<int> ids;
    const char* outer;
    const char* inner;
};

// Searched in order and the first row holding the id wins. For example, id 22 gives
// "<transmit>##<recvmode>", while id 12 gives "<transmit>" alone.
const GroupRule kGroupRules[] = {
    { { 0, 1, 2, 3, 42, 45, 50, 52 }, "prop_group_basic", nullptr },
    { { 12, 13, 14, 15, 21, 49 }, "prop_group_transmit", nullptr },
    { { 16, 17, 18, 19, 20, 27, 44, 53 }, "prop_goup_com", nullptr },
    { { 22 }, "prop_group_transmit", "prop_group_recvmode" },
    { { 23, 24, 25, 26 }, "prop_group_transmit", "prop_group_sendmode" },
    { { 29, 30, 31 }, "prop_group_dozebee", nullptr },
};

// LoRa protocol types (option values of property 0) 256 to 258.
constexpr int kFirstLoRaProtocol = 256;
// WorkTypeFrom shifts this range onto WORK_TYPE_LORA_256 onward, so 257 becomes WORK_TYPE_LORA_256
// + 1.
constexpr int kLastLoRaProtocol = 258;

// Reads a fixed-width field as UTF-8 up to its first zero, or up to capacity bytes at most, so a
// field filled to the end is still bounded.
QString fieldText(const char* field, size_t capacity)
{
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, capacity)));
}

} // namespace

// Bounds-checks before indexing: 17 gives "err_login_password_wrong", while 18 or -1 gives
// "unknown".
const char* ErrorKey(int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(kErrorKeys)))
        return "unknown";
    return kErrorKeys[code];
}

// An id in no table row but inside 0..PROP_LAST_KNOWN falls into the "prop_group_working" group,
// so id 5 gets that text. Negative ids and ids past PROP_LAST_KNOWN get the "unknown" text.
QString GroupPath(int id, const CConfigDocument& texts)
{
    for (const GroupRule& rule : kGroupRules) {
        if (std::find(rule.ids.begin(), rule.ids.end(), id) == rule.ids.end())
            continue;
        QString path = texts.GetText(rule.outer);
        if (rule.inner != nullptr)
            path += QStringLiteral("##") + texts.GetText(rule.inner);
        return path;
    }
    return texts.GetText(id >= 0 && id <= PROP_LAST_KNOWN ? "prop_group_working" : "unknown");
}

PropItem BuildPropItem(const PropertyItem& record, const CConfigDocument& texts)
{
    PropItem item;
    // The name key is bounded by the field size. It is used as the language key for the name, and
    // as the key + "_desc" for the description.
    const QByteArray nameKey
        = QByteArray(record.name, static_cast<qsizetype>(strnlen(record.name, sizeof record.name)));
    item.id = record.id;
    item.key = QString::fromUtf8(nameKey);
    item.name = texts.GetText(nameKey.constData());
    item.description = texts.GetText((nameKey + "_desc").constData());
    item.group = GroupPath(record.id, texts);
    item.value = fieldText(record.value, sizeof record.value);
    item.readOnly = record.readonly != 0;
    item.min = record.min;
    item.max = record.max;
    switch (record.kind) {
    case QVWL_KIND_OPTION: {
        item.kind = PROP_KIND_OPTION;
        // An option value is shown translated. Each option also keeps its raw text next to its
        // translation.
        item.value = texts.GetText(item.value.toUtf8().constData());
        // Clamping the library's count to 0..QVWL_MAX_OPTIONS keeps a negative or oversized count
        // from reading outside the options array.
        const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
        for (int i = 0; i < count; ++i) {
            const QString raw = fieldText(record.options[i].text, sizeof record.options[i].text);
            item.options.push_back({ texts.GetText(raw.toUtf8().constData()), raw });
        }
        break;
    }
    case QVWL_KIND_DECIMAL: item.kind = PROP_KIND_RANGE; break;
    // Hex and MAC rows ignore the record's limits and always get 0..2 and 0..8.
    case QVWL_KIND_HEX:
        item.kind = PROP_KIND_HEX;
        item.min = 0;
        item.max = 2;
        break;
    case QVWL_KIND_MAC:
        item.kind = PROP_KIND_MAC;
        item.min = 0;
        item.max = 8;
        break;
    default: item.kind = PROP_KIND_TEXT; break;
    }
    // Masked last, after any translation, with one '*' per character of the value.
    if (record.id == PROP_PASSWORD)
        item.value = QString(item.value.size(), QLatin1Char('*'));
    return item;
}

// Finds the option whose text equals the current value, compared within the value field's size,
// and takes its number; with no match the number stays 0. ZigBee hubs accept only
// SWIFTBEE..QORMESH. LoRa and TRM57X hubs accept only 256..258, so 258 becomes WORK_TYPE_LORA_256
// + 2. Every other kind or number gives WORK_TYPE_NONE.
WorkType WorkTypeFrom(const PropertyItem& record, int deviceKind)
{
    int v = 0;
    const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
    for (int i = 0; i < count; ++i) {
        if (std::strncmp(record.options[i].text, record.value, sizeof record.value) == 0) {
            v = record.options[i].value;
            break;
        }
    }
    if (deviceKind == DEV_KIND_ZIGBEE)
        return v >= WORK_TYPE_SWIFTBEE && v <= WORK_TYPE_QORMESH ? static_cast<WorkType>(v) : WORK_TYPE_NONE;
    if (deviceKind == DEV_KIND_LORA || deviceKind == DEV_KIND_TRM57X)
        return v >= kFirstLoRaProtocol && v <= kLastLoRaProtocol
            ? static_cast<WorkType>(v - kFirstLoRaProtocol + WORK_TYPE_LORA_256)
            : WORK_TYPE_NONE;
    return WORK_TYPE_NONE;
}

// *param is zeroed first, so even a failed call leaves a cleared serial record. The port name is
// copied as UTF-16 units and must be strictly shorter than the array. With an array of N units, at
// most N-1 are copied and the zeroed last unit ends the name.
bool SerialConnectParam(const SerialRequest& request, ConnectParam* param)
{
    *param = ConnectParam {};
    param->type = QVWL_LINK_SERIAL;
    const std::u16string port = request.portName.toStdU16String();
    if (port.size() >= std::size(param->serial.portName))
        return false;
    std::copy(port.begin(), port.end(), param->serial.portName);
    param->serial.baudRate = request.baudRate;
    param->serial.dataBits = request.dataBits;
    param->serial.parity = request.parity;
    param->serial.stopBits = request.stopBits;
    param->serial.timeoutMs = request.timeoutMs;
    param->serial.charTimeoutMs = request.charTimeoutMs;
    return true;
}

// TCP when params.tcp is set, UDP otherwise. Ports are cast to uint16_t, so a value outside
// 0..65535 wraps; for example, 65536 becomes 0.
ConnectParam NetConnectParam(const NetConnectParams& params)
{
    ConnectParam param {};
    param.type = params.tcp ? QVWL_LINK_TCP : QVWL_LINK_UDP;
    CopyTextField(param.net.remoteIp, sizeof param.net.remoteIp, params.remoteAddress);
    param.net.remotePort = static_cast<uint16_t>(params.remotePort);
    CopyTextField(param.net.localIp, sizeof param.net.localIp, params.localAddress);
    param.net.localPort = static_cast<uint16_t>(params.localPort);
    param.net.timeoutMs = params.timeoutMs;
    return param;
}
