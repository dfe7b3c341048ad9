#pragma once

#include "device/PropertyList.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lansetup {

// Where one flat property lives in a family's JSON document.
struct PropertyMapEntry {
    enum Kind : uint8_t { Integer = 0, Text = 1, IntegerArray = 2, TextArray = 3 };

    std::string name; // "CAN1_NBAUD_TSEG1"
    std::string path; // "CAN.CAN0.NominalBaud.TSEG1"
    Kind kind = Integer;
    std::string defaultValue;
};
using PropertyMap = std::vector<PropertyMapEntry>;

// Parses text as JSON whose root must be an object. Never throws; `error` gets the
// reader's message (or why the root was refused).
bool parseJsonObject(const char* text, size_t length, Json::Value& root, std::string& error);

// Fills `properties` with every map entry, in map order: the value found at the
// entry's path, else the property's current non-empty value, else the default.
// False (with `error`) when a value cannot be turned into text.
bool readMappedValues(const Json::Value& root, const PropertyMap& map, PropertyList& properties, std::string& error);

// The submit document: "Password" with the digest of `password` (empty text for
// none), then every change whose name the map knows, at its path, converted by the
// entry's kind ("PASS" travels as its digest). Names the map lacks are returned in
// `unknown`. Written compactly, members of every object in ascending byte order.
std::string buildSubmitDocument(
    const PropertyMap& map, const PropertyList& changes, const char* password, std::vector<std::string>& unknown);

// Integer member `name` of an object (false when absent or not an integer).
bool integerMember(const Json::Value& object, const char* name, int& value);

} // namespace lansetup
