/*
 * Reads and writes named settings inside a module's configuration bytes, as a FieldDef table
 * describes them. Number kinds are encoded big- or little-endian, and text is zero-padded. MAC
 * fields hold 8 bytes and hex fields hold raw bytes of exactly the field size. The JSON writers
 * throw ScenarioError naming the given path. No offset is checked against the block, so each field
 * must fit inside it.
 */
#include "config_fields.h"

#include "json_object.h"

#include <algorithm>
#include <cstring>

namespace radiosim {

const FieldDef* findField(std::span<const FieldDef> fields, std::string_view name)
{
    // The first entry with the name wins; nullptr when none matches.
    auto it = std::find_if(fields.begin(), fields.end(), [name](const FieldDef& f) { return name == f.name; });
    return it == fields.end() ? nullptr : &*it;
}

uint32_t fieldNumber(std::span<const uint8_t> bytes, const FieldDef& field)
{
    return field.kind == FieldKind::NumberLe ? readLe(bytes, field.offset, field.size)
                                             : readBe(bytes, field.offset, field.size);
}

void setFieldNumber(std::span<uint8_t> bytes, const FieldDef& field, uint32_t value)
{
    if (field.kind == FieldKind::NumberLe)
        writeLe(bytes, field.offset, field.size, value);
    else
        writeBe(bytes, field.offset, field.size, value);
}

std::string fieldText(std::span<const uint8_t> bytes, const FieldDef& field)
{
    const char* start = reinterpret_cast<const char*>(&bytes[field.offset]);
    // strnlen stops at the first zero or at field.size, so text filling the whole field needs no
    // terminator.
    return std::string(start, strnlen(start, field.size));
}

void setFieldText(std::span<uint8_t> bytes, const FieldDef& field, const std::string& text)
{
    std::memset(&bytes[field.offset], 0, field.size);
    // Text longer than the field is cut to field.size.
    std::memcpy(&bytes[field.offset], text.data(), std::min<size_t>(text.size(), field.size));
}

void writeFieldJson(std::span<uint8_t> bytes, const FieldDef& field, const Json::Value& value, const std::string& where)
{
    switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::NumberLe: {
        // The maximum is 2^(8·size)−1 with size capped at 4: 65535 for 2 bytes, 4294967295 for 4.
        long long max = static_cast<long long>((1ull << (8 * std::min<size_t>(field.size, 4))) - 1);
        setFieldNumber(bytes, field, static_cast<uint32_t>(jsonNumber(value, where, 0, max)));
        break;
    }
    case FieldKind::Text: setFieldText(bytes, field, jsonText(value, where, field.size)); break;
    case FieldKind::Mac:
        // The MAC is parsed straight into the block and fills 8 bytes from the offset;
        // parseMacText only writes after all 8 parts matched.
        if (!value.isString() || !parseMacText(value.asString(), &bytes[field.offset]))
            throw ScenarioError(where + ": a MAC address such as \"00:12:4B:00:00:00:00:01\" is expected");
        break;
    case FieldKind::Hex: {
        Bytes raw;
        // The byte count must equal the field size exactly.
        if (!value.isString() || !parseHexText(value.asString(), &raw) || raw.size() != field.size)
            throw ScenarioError(
                where + ": " + std::to_string(field.size) + " hex bytes such as \"01 02\" are expected");
        std::copy(raw.begin(), raw.end(), bytes.begin() + field.offset);
        break;
    }
    }
}

Json::Value fieldJson(std::span<const uint8_t> bytes, const FieldDef& field)
{
    switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::NumberLe: return fieldNumber(bytes, field);
    case FieldKind::Text: return fieldText(bytes, field);
    // A MAC is always shown as 8 bytes, whatever size the field declares.
    case FieldKind::Mac: return macText(bytes.subspan(field.offset, 8));
    case FieldKind::Hex: return hexText(bytes.subspan(field.offset, field.size));
    }
    return {};
}

} // namespace radiosim
