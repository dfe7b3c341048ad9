#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gatewaysim {

// How a CAN FD gateway judges a submitted configuration document against its
// own: the password digest must match; every value must have the type the
// device keeps there; paths the device does not have are ignored (listed).
struct SubmitCheck {
    uint8_t result = 0; // 0 taken, 4 wrong password, 1 refused
    std::string problem;
    std::vector<std::pair<std::string, Json::Value>> changes;
    std::vector<std::string> unknownPaths;
    std::optional<std::string> newDigest;
    bool compact = false; // written without blanks, members in byte order
};
SubmitCheck checkSubmit(const std::vector<uint8_t>& bytes, const Json::Value& document, const std::string& digest);

// Why a firmware image fails the header check (magic CD AB, type, payload
// length, MD5 of the payload), or empty when it passes.
std::string checkImage(const std::vector<uint8_t>& image, int type);

// Lays `patch` over `document`: objects merge member by member, a null member
// removes the document's, anything else replaces.
void mergeDocument(Json::Value& document, const Json::Value& patch);

} // namespace gatewaysim
