/*
 * Reads gateway descriptions from an XML file with pugixml. Each Root/Device becomes one
 * NetDeviceDesc keyed by its type. Each Prop under its Group elements becomes a property, in file
 * order, carrying its group's translated name. Names, descriptions, group paths and option
 * captions are passed through the caller's lookup as they are read. Small tables beside the reader
 * map device types to model names, type attribute texts to property kinds, and result codes to
 * language keys.
 */
#include "controllers/gateway/net_device_file.h"

#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The file's element, attribute and type names are raw literals: they are its
// vocabulary, not language keys.

struct NamedType {
    int type;
    const char* text;
};

constexpr std::array kModels { NamedType { 34, "PLX-310RL" }, NamedType { 37, "PLX-310RA" },
    NamedType { 51, "BEEGW-410D-V" }, NamedType { 96, "BRIXAFDN-200V" }, NamedType { 128, "BRIXA-4C-V" },
    NamedType { 136, "BRIXA-8C-V" }, NamedType { 144, "BRIXA-2C-V" }, NamedType { 160, "BRIXA-C-V" } };

constexpr std::array kPropTypes { NamedType { NetPropDesc::String, R"(string)" },
    NamedType { NetPropDesc::Number, R"(number)" }, NamedType { NetPropDesc::Option, R"(option)" },
    NamedType { NetPropDesc::Password, R"(password)" }, NamedType { NetPropDesc::Mac, R"(mac)" },
    NamedType { NetPropDesc::Ip, R"(ip)" } };

// Indexed by result code; codes beyond the table are "unknown".
constexpr std::array<const char*, 13> kErrorKeys { "err_success", "err_internal_error", "err_parameter",
    "err_communication_error", "err_dev_not_connect", "err_dev_response_failed", "err_operate_not_support",
    "err_not_load_dev_prop", "err_prop_item_not_exist", "err_password_wrong", "err_parse_dev_data",
    "err_operate_not_support", "err_check_upgrade_file" };

QString attr(const pugi::xml_node& node, const char* name)
{
    // A missing attribute reads as an empty string.
    return QString::fromUtf8(node.attribute(name).as_string());
}

int propType(const char* text)
{
    for (const NamedType& entry : kPropTypes)
        if (std::string_view(entry.text) == text)
            return entry.type;
    // An unknown or missing type text falls back to String.
    return NetPropDesc::String;
}

QString translateGroup(const QString& group, const TextLookup& translate)
{
    // The group path is translated part by part, so "net##ip" becomes translate("net") + "##" +
    // translate("ip").
    QStringList parts = group.split(QStringLiteral("##"));
    for (QString& part : parts)
        part = translate(part);
    return parts.join(QStringLiteral("##"));
}

NetPropDesc readProp(const pugi::xml_node& node, const QString& group, const TextLookup& translate)
{
    NetPropDesc prop;
    prop.name = translate(attr(node, R"(name)"));
    prop.key = attr(node, R"(cmd)");
    prop.description = translate(attr(node, R"(desc)"));
    prop.group = group;
    prop.value = attr(node, R"(value)");
    // Any non-zero readonly value becomes 1. A missing attribute gives 0 here, as it does for min
    // and max.
    prop.readOnly = node.attribute(R"(readonly)").as_int() != 0 ? 1 : 0;
    prop.type = propType(node.attribute(R"(type)").as_string());
    prop.min = node.attribute(R"(min)").as_double();
    prop.max = node.attribute(R"(max)").as_double();
    // Option children are read only for option properties. Each one pairs a translated caption
    // with its raw value.
    if (prop.type == NetPropDesc::Option)
        for (const pugi::xml_node& option : node.children("Option"))
            prop.options.emplace_back(translate(attr(option, R"(desc)")), attr(option, R"(value)"));
    return prop;
}

} // namespace

bool ReadNetDeviceFile(const QString& path, const TextLookup& translate, NetDeviceDescMap& out, QString& error)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.toUtf8().constData());
    // Only a failed load or parse returns false. A file without Root or Device elements succeeds
    // with nothing added.
    if (!parsed) {
        error = QString::fromUtf8(parsed.description());
        return false;
    }
    // Entries are added to `out` without clearing it first.
    for (const pugi::xml_node& device : document.child("Root").children("Device")) {
        NetDeviceDesc desc;
        desc.type = device.attribute(R"(type)").as_int();
        desc.name = attr(device, R"(name)");
        for (const pugi::xml_node& group : device.children("Group")) {
            const QString groupName = translateGroup(attr(group, R"(name)"), translate);
            for (const pugi::xml_node& prop : group.children("Prop"))
                desc.properties.push_back(readProp(prop, groupName, translate));
        }
        // A property list is built per device, so a type listed twice keeps only the second
        // device's properties.
        out[desc.type] = std::move(desc); // a later description of a type replaces the earlier one
    }
    return true;
}

QString NetModelName(int deviceType)
{
    const auto* found = std::find_if(
        kModels.begin(), kModels.end(), [deviceType](const NamedType& entry) { return entry.type == deviceType; });
    // A type missing from kModels yields "unknown".
    return QString::fromLatin1(found != kModels.end() ? found->text : "unknown");
}

const char* NetErrorKey(int code)
{
    // Negative codes and codes past the 13 keys map to "unknown".
    return code >= 0 && code < static_cast<int>(kErrorKeys.size()) ? kErrorKeys[static_cast<size_t>(code)] : "unknown";
}

bool IsListedGatewayType(int deviceType)
{
    // These are the same three types as the first three entries of kModels.
    return deviceType == 34 || deviceType == 37 || deviceType == 51;
}
