/*
 * Judges a configuration package sent to a CAN FD gateway against the document the device holds,
 * checks firmware image headers, and lays patches over a document. checkSubmit parses the bytes
 * strictly and checks the password digest and an optional new digest. It removes both members and
 * hands the rest to Walker, which writes into the same SubmitCheck each leaf to change, each path
 * the device lacks, or the first kind mismatch.
 */
#include "json_submit.h"

#include "digest.h"
#include "hex.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace gatewaysim {

namespace {

// Only JSON integer types count, so a parsed real such as 5.0 is not an integer here.
bool isInteger(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

// A digest is exactly 32 characters of 0-9 and upper-case A-F, so lower-case hex letters fail.
bool isDigest(const Json::Value& v)
{
    if (!v.isString() || v.asString().size() != 32)
        return false;
    std::string text = v.asString();
    return std::all_of(
        text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// What the device keeps at a path and what came must agree in kind.
std::string kindProblem(const std::string& path, const Json::Value& kept, const Json::Value& came)
{
    // A kept boolean, real or null puts no demand on what came. For a kept array, every element of
    // the incoming array must be an integer, and an empty array passes.
    if (isInteger(kept) && !isInteger(came))
        return path + " must be an integer";
    if (kept.isString() && !came.isString())
        return path + " must be a text";
    if (kept.isArray()) {
        bool integers = came.isArray() && std::all_of(came.begin(), came.end(), isInteger);
        if (!integers)
            return path + " must be an array of integers";
    }
    return {};
}

// Walks the incoming value and the kept document side by side and writes its findings into the
// SubmitCheck it was given. On a false return, changes and unknownPaths may already hold entries
// from members walked before the failure.
class Walker {
public:
    explicit Walker(SubmitCheck& check)
        : m_check(check)
    {
    }

    // False when a value is of the wrong kind (the check's problem says which).
    bool walk(const Json::Value& came, const Json::Value* kept, const std::string& path)
    {
        // Members of an incoming object descend with dotted paths, so {"Can":{"Baud":500}} at the
        // top gives "Can.Baud". When kept has no such member, next is null and the walk goes on,
        // so every leaf beneath is listed as unknown rather than the object itself.
        if (came.isObject()) {
            if (kept && !kept->isObject()) {
                m_check.problem = path + " must not be an object";
                return false;
            }
            for (const auto& name : came.getMemberNames()) {
                const Json::Value* next = kept ? kept->find(name.data(), name.data() + name.size()) : nullptr;
                if (!walk(came[name], next, path.empty() ? name : path + "." + name))
                    return false;
            }
            return true;
        }
        // A leaf the device does not keep is listed and accepted, not refused.
        if (!kept) {
            m_check.unknownPaths.push_back(path);
            return true;
        }
        // The assignment always overwrites problem, so a leaf whose kinds agree leaves it empty.
        m_check.problem = kept->isObject() ? path + " must be an object" : kindProblem(path, *kept, came);
        if (!m_check.problem.empty())
            return false;
        m_check.changes.emplace_back(path, came);
        return true;
    }

private:
    SubmitCheck& m_check;
};

// With an empty indentation jsoncpp writes the value on one line, and checkSubmit compares that
// form with the received bytes.
std::string compactText(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

} // namespace

SubmitCheck checkSubmit(const std::vector<uint8_t>& bytes, const Json::Value& document, const std::string& digest)
{
    // result stays 1 (refused) on every early return except the wrong password, which sets 4.
    SubmitCheck check;
    check.result = 1;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value doc;
    std::string errors;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    // A successful parse of a non-object leaves errors empty, which selects the "not a JSON
    // object" text.
    if (!reader->parse(text, text + bytes.size(), &doc, &errors) || !doc.isObject()) {
        check.problem = errors.empty() ? "not a JSON object" : "not valid JSON: " + errors;
        return check;
    }
    // True only when the received bytes equal jsoncpp's own compact rewrite of the parsed
    // document. Extra whitespace or another member order makes it false, and it does not change
    // the result.
    check.compact = compactText(doc) == std::string(bytes.begin(), bytes.end());
    if (!doc["Password"].isString() || doc["Password"].asString() != digest) {
        check.result = 4;
        check.problem = "wrong password";
        return check;
    }
    // NewPassword is optional, but when present it must look like a digest. It is only recorded
    // here.
    if (doc.isMember("NewPassword")) {
        if (!isDigest(doc["NewPassword"])) {
            check.problem = "NewPassword is not a password digest";
            return check;
        }
        check.newDigest = doc["NewPassword"].asString();
    }
    // Both password members are taken out before the walk, so they never appear among changes or
    // unknown paths.
    doc.removeMember("Password");
    doc.removeMember("NewPassword");
    if (!Walker(check).walk(doc, &document, ""))
        return check;
    check.result = 0;
    return check;
}

std::string checkImage(const std::vector<uint8_t>& image, int type)
{
    // Header as read here: bytes 0-1 magic, byte 2 device type, bytes 4-7 little-endian payload
    // length, bytes 8-23 the payload's MD5. Byte 3 is not checked. An image of exactly 24 bytes is
    // refused for having no payload.
    constexpr size_t kHeader = 24;
    if (image.size() <= kHeader)
        return "no payload after the header";
    if (image[0] != 0xCD || image[1] != 0xAB)
        return "magic is not CD AB";
    if (image[2] != type)
        return "made for type " + std::to_string(image[2]);
    // Little-endian, so a 1000-byte payload is stored as E8 03 00 00.
    uint32_t length = static_cast<uint32_t>(image[4] | image[5] << 8 | image[6] << 16 | image[7] << 24);
    if (length != image.size() - kHeader)
        return "payload length " + std::to_string(length) + " in the header, " + std::to_string(image.size() - kHeader)
            + " sent";
    // By now the length equals the bytes after the header, so the MD5 covers exactly the payload.
    if (md5Hex(image.data() + kHeader, length) != toHex(image.data() + 8, 16, false))
        return "payload does not match its MD5";
    return {};
}

void mergeDocument(Json::Value& document, const Json::Value& patch)
{
    // When either side is not an object, the patch replaces the whole document, except that a null
    // patch leaves it untouched.
    if (!patch.isObject() || !document.isObject()) {
        if (!patch.isNull())
            document = patch;
        return;
    }
    for (const auto& name : patch.getMemberNames()) {
        const Json::Value& value = patch[name];
        // A null member deletes. An object over an object merges recursively. Anything else
        // replaces, including an object over a non-object and a member the document lacks.
        if (value.isNull())
            document.removeMember(name);
        else if (value.isObject() && document[name].isObject())
            mergeDocument(document[name], value);
        else
            document[name] = value;
    }
}

} // namespace gatewaysim
