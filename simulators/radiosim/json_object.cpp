/*
 * Reads scenario JSON with strict checks. Every failure throws ScenarioError naming where in the
 * document it happened. JsonObject wraps one object: each reader call records its key and applies
 * a range or length limit, and a missing key gives the fallback. rejectUnknownKeys, called after
 * all reads, then refuses any key nobody asked for. The free functions check single values and
 * parse or write JSON text.
 */
#include "json_object.h"

#include "bytes.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace radiosim {

namespace {

// This is passed to the reader as its stackLimit, and also appears in the message when nesting is
// too deep.
constexpr int kMaxJsonDepth = 64; // a scenario needs 5

} // namespace

JsonObject::JsonObject(const Json::Value& value, std::string path)
    : m_value(value)
    , m_path(std::move(path))
{
    if (!value.isObject())
        throw ScenarioError(m_path + ": an object is expected");
}

// The key counts as taken even when it is absent, so the caller's reads define the allowed keys. A
// missing key yields a shared static null value.
const Json::Value& JsonObject::take(const char* key)
{
    m_taken.insert(key);
    static const Json::Value kNull;
    return m_value.isMember(key) ? m_value[key] : kNull;
}

// An absent key returns the fallback without a range check. A present value outside min to max
// throws.
long long JsonObject::number(const char* key, long long min, long long max, long long fallback)
{
    const Json::Value& value = take(key);
    return value.isNull() ? fallback : jsonNumber(value, where(key), min, max);
}

std::string JsonObject::text(const char* key, size_t maxLength, const std::string& fallback)
{
    const Json::Value& value = take(key);
    return value.isNull() ? fallback : jsonText(value, where(key), maxLength);
}

// Both true/false and the numbers 0 and 1 (or their text) are accepted, so "2" throws.
bool JsonObject::flag(const char* key, bool fallback)
{
    const Json::Value& value = take(key);
    if (value.isNull())
        return fallback;
    if (value.isBool())
        return value.asBool();
    return jsonNumber(value, where(key), 0, 1) != 0;
}

void JsonObject::rejectUnknownKeys() const
{
    for (const auto& name : m_value.getMemberNames()) {
        if (!m_taken.count(name))
            throw ScenarioError(m_path + ": unknown key \"" + name + "\"");
    }
}

// A JSON integer is taken as is. A string goes through parseNumberText. Booleans, reals and other
// types are refused before the range check.
long long jsonNumber(const Json::Value& value, const std::string& where, long long min, long long max)
{
    long long number = 0;
    if (value.isIntegral() && !value.isBool()) {
        number = value.isInt64() ? value.asInt64() : static_cast<long long>(value.asUInt64());
    } else if (!value.isString() || !parseNumberText(value.asString(), &number)) {
        throw ScenarioError(where + ": a number is expected (such as 20 or \"0x1A2B\")");
    }
    if (number < min || number > max)
        throw ScenarioError(where + ": " + std::to_string(number) + " is outside " + std::to_string(min) + " to "
            + std::to_string(max));
    return number;
}

// The negated test also rejects NaN, for which both comparisons are false. A string must be wholly
// a number for strtod, so "12.5x" throws.
double jsonReal(const Json::Value& value, const std::string& where, double min, double max)
{
    double number = 0;
    if (value.isNumeric() && !value.isBool()) {
        number = value.asDouble();
    } else {
        char* end = nullptr;
        std::string text = value.isString() ? value.asString() : std::string();
        number = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0')
            throw ScenarioError(where + ": a number is expected (such as 12.5)");
    }
    if (!(number >= min && number <= max)) {
        char text[100];
        std::snprintf(text, sizeof(text), ": %g is outside %g to %g", number, min, max);
        throw ScenarioError(where + text);
    }
    return number;
}

std::string jsonText(const Json::Value& value, const std::string& where, size_t maxLength)
{
    if (!value.isString())
        throw ScenarioError(where + ": a text is expected");
    std::string text = value.asString();
    if (text.size() > maxLength)
        throw ScenarioError(where + ": longer than " + std::to_string(maxLength) + " bytes");
    return text;
}

Json::Value parseJson(const std::string& text, const std::string& what)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    // Comments are allowed, but a key that appears twice in one object is an error rather than a
    // silent overwrite.
    builder["rejectDupKeys"] = true;
    builder["stackLimit"] = kMaxJsonDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            throw ScenarioError(what + ": " + errors);
    } catch (const Json::Exception& e) {
        // The reader throws for what it cannot take at all, such as values nested too deep.
        throw ScenarioError(what + ": " + e.what() + " (at most " + std::to_string(kMaxJsonDepth) + " levels)");
    }
    return root;
}

// Writes the value on a single line with no indentation, leaving non-ASCII text as UTF-8 rather
// than escaping it.
std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

} // namespace radiosim
