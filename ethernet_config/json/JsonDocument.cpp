/*
 * Moves values between a flat property list and nested JSON documents, using a map that ties each
 * property name to a dot-separated path and a kind. Reading parses the device text into an object
 * root. readMappedValues then walks each entry's path with nodeAt and turns the node into text
 * with nodeText. Writing goes the other way: buildSubmitDocument converts each change with
 * typedValue and stores it through slotAt, which creates the objects along the path. integerMember
 * reads single integer fields of a reply.
 */
#include "json/JsonDocument.h"

#include "json/Md5.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace lansetup {

namespace {

// Empty pieces are kept, so "a..b" gives "a", "", "b" and an empty text gives one empty piece;
// callers always get at least one piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

// The node at the end of the path, or null when a step is missing or not an object.
const Json::Value* nodeAt(const Json::Value& root, const std::string& path)
{
    const Json::Value* node = &root;
    // Every step needs an object; a scalar part way, as in "A.B" where A is 5, ends the walk with
    // null instead of throwing.
    for (const auto& segment : split(path, '.')) {
        if (!node->isObject())
            return nullptr;
        node = node->find(segment.data(), segment.data() + segment.size());
        if (!node)
            return nullptr;
    }
    return node;
}

// Scalars as text: numbers in decimal, booleans "true"/"false".
bool scalarText(const Json::Value& node, std::string& text)
{
    if (node.isArray() || node.isObject())
        return false;
    text = node.asString();
    return true;
}

bool nodeText(const Json::Value& node, PropertyMapEntry::Kind kind, std::string& text)
{
    // Array kinds fall back to the scalar form when the node is not an array, so a lone 7 reads as
    // "7"; scalar kinds refuse an array.
    if (kind == PropertyMapEntry::Integer || kind == PropertyMapEntry::Text || !node.isArray())
        return scalarText(node, text);
    // Elements are joined with commas, so [1,2,3] becomes "1,2,3" and [] becomes ""; one nested
    // array or object element refuses the whole node.
    text.clear();
    for (Json::ArrayIndex i = 0; i < node.size(); ++i) {
        std::string element;
        if (!scalarText(node[i], element))
            return false;
        if (i > 0)
            text += ',';
        text += element;
    }
    return true;
}

Json::Int64 decimalPrefix(const std::string& text)
{
    // Only the leading decimal digits count: "12ab" gives 12, while "" and "abc" give 0.
    return std::strtoll(text.c_str(), nullptr, 10);
}

Json::Value typedValue(PropertyMapEntry::Kind kind, const std::string& text)
{
    switch (kind) {
    case PropertyMapEntry::Integer: return Json::Value(decimalPrefix(text));
    case PropertyMapEntry::Text: return Json::Value(text);
    default: break;
    }
    Json::Value array(Json::arrayValue);
    // An empty text becomes an empty array rather than one empty element, so "" and [] match each
    // other.
    if (text.empty())
        return array;
    for (const auto& piece : split(text, ','))
        array.append(kind == PropertyMapEntry::IntegerArray ? Json::Value(decimalPrefix(piece)) : Json::Value(piece));
    return array;
}

// The member at the end of the path, made with every missing object on the way.
Json::Value& slotAt(Json::Value& root, const std::string& path)
{
    Json::Value* node = &root;
    for (const auto& segment : split(path, '.')) {
        // A scalar or array standing where an object is needed is replaced, so a later path "A.B"
        // discards a value written earlier at "A".
        if (!node->isObject())
            *node = Json::Value(Json::objectValue);
        node = &(*node)[segment];
    }
    return *node;
}

} // namespace

bool parseJsonObject(const char* text, size_t length, Json::Value& root, std::string& error)
{
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(text, text + length, &root, &error))
            return false;
        // A valid document with another root, such as an array, is refused here although root
        // keeps the parsed value.
        if (root.isObject())
            return true;
        error = "the document is not an object";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

bool readMappedValues(const Json::Value& root, const PropertyMap& map, PropertyList& properties, std::string& error)
{
    for (const auto& entry : map) {
        const auto* current = properties.find(entry.name);
        std::string value = current && !current->second.empty() ? current->second : entry.defaultValue;
        const Json::Value* node = nodeAt(root, entry.path);
        // A missing or null node leaves the fallback in place; only a present value overrides it.
        if (node && !node->isNull() && !nodeText(*node, entry.kind, value)) {
            // Kinds 2 and above are the two array kinds.
            error = "value of " + entry.path + " is not a " + (entry.kind >= 2 ? "list" : "scalar");
            return false;
        }
        properties.set(entry.name, value);
    }
    return true;
}

std::string buildSubmitDocument(
    const PropertyMap& map, const PropertyList& changes, const char* password, std::vector<std::string>& unknown)
{
    std::unordered_map<std::string, const PropertyMapEntry*> byName;
    // emplace keeps the first entry when two map entries share a name.
    for (const auto& entry : map)
        byName.emplace(entry.name, &entry);
    Json::Value root(Json::objectValue);
    root["Password"] = password ? passwordDigest(password) : std::string();
    for (const auto& [name, value] : changes.pairs()) {
        auto it = byName.find(name);
        if (it == byName.end()) {
            // Unknown names are appended; the vector is not cleared first.
            unknown.push_back(name);
            continue;
        }
        const PropertyMapEntry& entry = *it->second;
        // Changes are written in list order, so when paths overlap the later change decides.
        slotAt(root, entry.path) = typedValue(entry.kind, name == "PASS" ? passwordDigest(value) : value);
    }
    Json::StreamWriterBuilder writer;
    // Empty indentation gives the compact single-line form.
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

bool integerMember(const Json::Value& object, const char* name, int& value)
{
    if (!object.isObject())
        return false;
    const Json::Value* member = object.find(name, name + std::char_traits<char>::length(name));
    // isInt also refuses numbers outside the int range instead of truncating them.
    if (!member || !member->isInt())
        return false;
    value = member->asInt();
    return true;
}

} // namespace lansetup
