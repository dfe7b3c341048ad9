/*
 * Builds a block module from scenario JSON, changes it later, and writes its state back out as
 * JSON. readBlockModule starts from a zero-filled byte block. It applies the family's defaults and
 * then the scenario's values through readSettings, and takes a factory snapshot. readSettings
 * writes each table field into the block and reads the flag and number settings beside it. The
 * number and text accessors look a field up by name in the table.
 */
#include "block_module.h"

#include "json_object.h"

namespace radiosim {

namespace {

// Each key that is absent leaves the current value in place, so a second call only overrides what
// it names.
void readSettings(JsonObject& obj, BlockModule& m)
{
    for (const auto& f : m.fields) {
        if (obj.has(f.name))
            writeFieldJson(m.block, f, obj.take(f.name), obj.where(f.name));
    }
    m.passwordEnabled = obj.flag("passwordEnabled", m.passwordEnabled);
    m.recvWithSource = obj.flag("recvWithSource", m.recvWithSource);
    m.sendWithDest = obj.flag("sendWithDest", m.sendWithDest);
    // The range -32768 to 32767 is exactly what fits in int16_t, so the cast cannot wrap.
    m.rssi = static_cast<int16_t>(obj.number("rssi", -32768, 32767, m.rssi));
    // adHoc is a nested object; when it is missing or null, both ad-hoc values stay as they were.
    if (const auto& adHoc = obj.take("adHoc"); !adHoc.isNull()) {
        JsonObject a(adHoc, obj.where("adHoc"));
        m.adHocEnable = static_cast<uint8_t>(a.number("enable", 0, 255, m.adHocEnable));
        m.adHocOption = static_cast<uint8_t>(a.number("option", 0, 255, m.adHocOption));
        a.rejectUnknownKeys();
    }
}

} // namespace

uint32_t BlockModule::number(const char* name) const
{
    const FieldDef* f = findField(fields, name);
    // A name missing from the table reads as 0, so address(), channel() and airRate() give 0 for a
    // table without them.
    return f ? fieldNumber(block, *f) : 0;
}

void BlockModule::setNumber(const char* name, uint32_t value)
{
    // A name missing from the table is ignored without an error.
    if (const FieldDef* f = findField(fields, name))
        setFieldNumber(block, *f, value);
}

std::string BlockModule::text(const char* name) const
{
    const FieldDef* f = findField(fields, name);
    return f ? fieldText(block, *f) : std::string();
}

BlockModule readBlockModule(const Json::Value& value, const std::string& path, std::span<const FieldDef> fields,
    size_t blockSize, const Json::Value& defaults, const RadioSettings& radio)
{
    BlockModule module;
    module.radio.settings = radio;
    module.fields = fields;
    // Zero-filled first, so any field that neither the defaults nor the scenario names reads as 0.
    module.block.assign(blockSize, 0);
    JsonObject preset(defaults, "defaults");
    readSettings(preset, module);
    JsonObject obj(value, path);
    readSettings(obj, module);
    readAirNode(obj, module);
    obj.rejectUnknownKeys();
    // Taken after both layers, so a factory reset restores the scenario's values; only the
    // BlockSettings part is copied, not the air-node data.
    module.factory = static_cast<const BlockSettings&>(module);
    return module;
}

void changeBlockModule(BlockModule& module, const Json::Value& value, const std::string& path)
{
    JsonObject obj(value, path);
    readSettings(obj, module);
    readAirNode(obj, module);
    // loggedIn can only be set by a change; readBlockModule never reads it.
    module.loggedIn = obj.flag("loggedIn", module.loggedIn);
    obj.rejectUnknownKeys();
}

Json::Value blockModuleState(const BlockModule& m)
{
    Json::Value state(Json::objectValue);
    for (const auto& f : m.fields)
        state[f.name] = fieldJson(m.block, f);
    state["passwordEnabled"] = m.passwordEnabled;
    state["loggedIn"] = m.loggedIn;
    state["recvWithSource"] = m.recvWithSource;
    state["sendWithDest"] = m.sendWithDest;
    state["rssi"] = m.rssi;
    state["adHoc"]["enable"] = m.adHocEnable;
    state["adHoc"]["option"] = m.adHocOption;
    state["upgradePrepared"] = m.upgradePrepared;
    addImageState(m.firmwareImage, "firmwareImage", state);
    addAirNodeState(m, state);
    return state;
}

} // namespace radiosim
