/*
 * Reads the binary configuration and search datagrams a device gets and builds its binary and JSON
 * answers. Incoming frames go through framed, which checks the fixed header, the A1 mark after the
 * MAC and the two-byte tail, and copies the MAC. parseConfigRequest then picks a request kind from
 * fixed byte patterns starting at offset 11, with family-specific shapes for resets, upgrades and
 * page writes. The binary reply builders wrap their payload in the same header, MAC and tail.
 */
#include "stream_protocol.h"

#include <arpa/inet.h>
#include <json/json.h>

#include <algorithm>
#include <cstring>

namespace gatewaysim {

namespace {

const uint8_t kHeader[] = { 0x00, 0x02, 0x00, 0x02 };
const uint8_t kTail[] = { 0x00, 0xFF };
// The MAC fills bytes 4 to 9, right after the four header bytes.
constexpr size_t kMacAt = 4;
constexpr size_t kMarkAt = 10; // A1 after the MAC

// Returns false instead of reading past the end when the pattern would overrun len; at 11 with
// three bytes, len must be at least 14.
bool matches(const uint8_t* data, size_t len, size_t at, std::initializer_list<uint8_t> bytes)
{
    if (at + bytes.size() > len)
        return false;
    return std::equal(bytes.begin(), bytes.end(), data + at);
}

// 00 02 00 02 <MAC> A1 ... 00 FF
bool framed(const uint8_t* data, size_t len, Request* request)
{
    // Sixteen bytes is the least accepted, which leaves at least three body bytes between the mark
    // and the tail and keeps data + len - 2 inside the buffer.
    if (len < 16 || std::memcmp(data, kHeader, 4) != 0 || data[kMarkAt] != 0xA1
        || std::memcmp(data + len - 2, kTail, 2) != 0)
        return false;
    std::copy_n(data + kMacAt, 6, request->mac.begin());
    return true;
}

// Takes the request by value, so the caller's base is left as it was; the data are the half-open
// range [from, to).
std::optional<Request> withData(Request request, RequestKind kind, uint8_t page, const uint8_t* from, const uint8_t* to)
{
    request.kind = kind;
    request.page = page;
    request.data.assign(from, to);
    return request;
}

std::optional<Request> parseWrite(FamilyKind kind, const uint8_t* data, size_t len, const Request& base)
{
    // end stops before the two tail bytes, so page data never include 00 FF.
    const uint8_t* end = data + len - 2;
    // Brixa: five fixed bytes at 11..15, always page 0, data from 16; len >= 18 keeps data + 16 at
    // or before end (a length of exactly 18 writes an empty page).
    if (kind == FamilyKind::Brixa && len >= 18 && matches(data, len, 11, { 0xFE, 0x01, 0x03, 0x00, 0x00 }))
        return withData(base, RequestKind::WritePage, 0, data + 16, end);
    // Ra: page number at 14 and data from 15; len >= 17 keeps the range non-negative.
    if (kind == FamilyKind::Ra && len >= 17 && matches(data, len, 11, { 0x14, 0x00, 0x06 }))
        return withData(base, RequestKind::WritePage, data[14], data + 15, end);
    // Rl: bytes 12-13 hold a big-endian count that must equal the data length between offset 16
    // and the tail, e.g. a 22-byte datagram needs 00 04 and carries four bytes; at length 16 or 17
    // the unsigned len - 18 wraps to a value no 16-bit count equals.
    if (kind == FamilyKind::Rl && len >= 18 && data[11] == 0xFE && data[15] == 0x00
        && static_cast<size_t>(data[12] << 8 | data[13]) == len - 18)
        return withData(base, RequestKind::WritePage, data[14], data + 16, end);
    return std::nullopt;
}

} // namespace

std::optional<Request> parseConfigRequest(FamilyKind kind, const uint8_t* data, size_t len, std::string* why)
{
    // The long factory reset has no 00 02 00 02 framing, so it is tried first; its `why` text is
    // replaced below when the framed parse fails too.
    if (kind == FamilyKind::Brixa) {
        if (auto reset = parseLongFactoryReset(data, len, why))
            return reset;
    }
    Request request;
    if (kind == FamilyKind::Json || !framed(data, len, &request)) {
        *why = "not a configuration request of this family";
        return std::nullopt;
    }
    // Shared by every binary family: the 17-byte 14 02 00 <page> 00 restarts when the page byte is
    // 0x81 and otherwise reads that page.
    if (len == 17 && matches(data, len, 11, { 0x14, 0x02, 0x00 }) && data[15] == 0x00) {
        request.kind = data[14] == 0x81 ? RequestKind::Restart : RequestKind::ReadPage;
        request.page = data[14];
        return request;
    }
    // Ra only: 14 00 <op> 00 with op 04 resetting and 05 starting an upgrade; other ops fall
    // through and fail, since every write shape needs at least 17 bytes.
    if (kind == FamilyKind::Ra && len == 16 && matches(data, len, 11, { 0x14, 0x00 }) && data[14] == 0x00) {
        if (data[13] == 0x04 || data[13] == 0x05) {
            request.kind = data[13] == 0x04 ? RequestKind::FactoryReset : RequestKind::StartUpgrade;
            return request;
        }
    }
    if (auto write = parseWrite(kind, data, len, request))
        return write;
    *why = "not a configuration request of this family";
    return std::nullopt;
}

std::optional<Request> parseLongFactoryReset(const uint8_t* data, size_t len, std::string* why)
{
    // Layout: A1 25 06, six MAC bytes at 3..8, then sixteen FF at 9..24; any other byte in that
    // tail rejects the datagram.
    if (len != 25 || !matches(data, len, 0, { 0xA1, 0x25, 0x06 })
        || std::any_of(data + 9, data + 25, [](uint8_t b) { return b != 0xFF; })) {
        *why = "not a factory reset request";
        return std::nullopt;
    }
    Request request;
    request.kind = RequestKind::FactoryReset;
    std::copy_n(data + 3, 6, request.mac.begin());
    return request;
}

bool isSearchRequest(const uint8_t* data, size_t len)
{
    return len == 6 && matches(data, len, 0, { 0xA1, 0x15, 0x02, 0x00, 0x00, 0xFF });
}

// The answer is 17 bytes plus the page: header, MAC, A1 14 02 00, the echoed page number, the
// bytes and the tail.
std::vector<uint8_t> pageReply(const MacAddress& mac, uint8_t page, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> reply(kHeader, kHeader + 4);
    reply.insert(reply.end(), mac.begin(), mac.end());
    reply.insert(reply.end(), { 0xA1, 0x14, 0x02, 0x00, page });
    reply.insert(reply.end(), bytes.begin(), bytes.end());
    reply.insert(reply.end(), kTail, kTail + 2);
    return reply;
}

std::vector<uint8_t> binarySearchReply(const SearchIdentity& id)
{
    std::vector<uint8_t> reply(kHeader, kHeader + 4);
    reply.insert(reply.end(), id.mac.begin(), id.mac.end());
    reply.insert(reply.end(), { 0xA1, 0x15, 0x02, 0x00 }); // not examined by clients
    uint8_t version = 0;
    // version starts at 0 and keeps that value unless parseFirmwareText writes it; the call's
    // return is not looked at.
    parseFirmwareText(id.firmware, &version);
    reply.insert(reply.end(), { id.type, id.ipMode, version });
    in_addr addr {};
    inet_pton(AF_INET, id.ip.c_str(), &addr);
    const auto* ip = reinterpret_cast<const uint8_t*>(&addr.s_addr);
    reply.insert(reply.end(), ip, ip + 4);
    // Port high byte first: 8801 (0x2261) becomes 22 61.
    reply.insert(reply.end(), { static_cast<uint8_t>(id.configPort >> 8), static_cast<uint8_t>(id.configPort) });
    reply.insert(reply.end(), kTail, kTail + 2);
    return reply;
}

JsonFrame jsonSearchFrame(const SearchIdentity& id)
{
    Json::Value doc;
    doc["DevType"] = id.type;
    doc["IP"] = id.ip;
    doc["MAC"] = macText(id.mac);
    doc["Firmware"] = id.firmware;
    doc["Hardware"] = id.hardware;
    doc["SN"] = id.serial;
    doc["CloudSN"] = id.cloudSerial;
    doc["DevName"] = id.name;
    Json::StreamWriterBuilder writer;
    // Empty indentation makes the writer emit the document on one line.
    writer["indentation"] = "";
    std::string text = Json::writeString(writer, doc);
    JsonFrame frame;
    frame.lead = id.jsonLead;
    frame.mac = id.mac;
    frame.command = 1;
    frame.data.assign(text.begin(), text.end());
    return frame;
}

} // namespace gatewaysim
