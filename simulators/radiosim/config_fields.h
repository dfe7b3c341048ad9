#pragma once

#include "bytes.h"

#include <json/value.h>

#include <span>
#include <string>
#include <string_view>

namespace radiosim {

enum class FieldKind {
    Number, // unsigned, big-endian
    NumberLe, // unsigned, little-endian (common-frame modules)
    Text, // zero-padded text
    Mac, // 8 bytes written "00:12:4B:00:00:00:00:01"
    Hex, // raw bytes written "01 02 03"
};

// One named setting inside a module's configuration bytes.
struct FieldDef {
    const char* name;
    uint16_t offset;
    uint8_t size;
    FieldKind kind;
};

const FieldDef* findField(std::span<const FieldDef> fields, std::string_view name);

// JSON in and out of a field; writing throws ScenarioError naming `where`.
void writeFieldJson(
    std::span<uint8_t> bytes, const FieldDef& field, const Json::Value& value, const std::string& where);
Json::Value fieldJson(std::span<const uint8_t> bytes, const FieldDef& field);

uint32_t fieldNumber(std::span<const uint8_t> bytes, const FieldDef& field);
void setFieldNumber(std::span<uint8_t> bytes, const FieldDef& field, uint32_t value);
std::string fieldText(std::span<const uint8_t> bytes, const FieldDef& field);
void setFieldText(std::span<uint8_t> bytes, const FieldDef& field, const std::string& text);

} // namespace radiosim
