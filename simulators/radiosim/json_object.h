#pragma once

#include <json/value.h>

#include <set>
#include <stdexcept>
#include <string>

namespace radiosim {

// A scenario (or a `set` command) that cannot be used; the text names the place.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one JSON object strictly: every value is checked for its type and range,
// and keys nobody asked for are reported, so a typo never goes unnoticed.
// Numbers may be JSON numbers or texts ("0x1A2B", "6699").
class JsonObject {
public:
    JsonObject(const Json::Value& value, std::string path);

    bool has(const char* key) const { return m_value.isMember(key); }
    const Json::Value& take(const char* key); // null when absent
    long long number(const char* key, long long min, long long max, long long fallback);
    std::string text(const char* key, size_t maxLength, const std::string& fallback);
    bool flag(const char* key, bool fallback);
    std::string where(const char* key) const { return m_path + "." + key; }
    const std::string& path() const { return m_path; }

    // Throws for the first key that no reader took.
    void rejectUnknownKeys() const;

private:
    const Json::Value& m_value;
    std::string m_path;
    std::set<std::string> m_taken;
};

long long jsonNumber(const Json::Value& value, const std::string& where, long long min, long long max);
// A number that may have a fraction (JSON number or text such as "12.5").
double jsonReal(const Json::Value& value, const std::string& where, double min, double max);
std::string jsonText(const Json::Value& value, const std::string& where, size_t maxLength);

// Parses a whole JSON document; throws ScenarioError with the reader's message.
Json::Value parseJson(const std::string& text, const std::string& what);

// One line, no spaces: the form printed by the `state` command.
std::string compactJson(const Json::Value& value);

} // namespace radiosim
