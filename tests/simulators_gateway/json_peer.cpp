/*
 * Builds and parses the gateway's JSON-protocol packages and drives the UDP exchanges built on
 * them. encode writes the fields in frame order and appends a big-endian length and a
 * CRC-16/MODBUS. decode checks the length and checksum before reading fields at fixed offsets.
 * JsonClient fills each request with its lead, MAC and current session. single, receive and send
 * each advance the session first and accept only replies that echo it (single, receive) or the
 * package index (send).
 */
#include "json_peer.h"

#include <json/json.h>
#include <md5.h>

#include <sstream>

namespace gwtest {

namespace {

void putWord(Bytes& out, uint16_t v)
{
    // High byte first; wordAt reads words back in the same order.
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

uint16_t wordAt(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

} // namespace

Bytes encode(const Package& p)
{
    Bytes out = { p.lead };
    out.insert(out.end(), p.mac.begin(), p.mac.end());
    out.insert(out.end(), { p.command, p.sub, p.session, p.end, p.result });
    putWord(out, p.total);
    putWord(out, p.index);
    putWord(out, static_cast<uint16_t>(p.data.size()));
    out.insert(out.end(), p.data.begin(), p.data.end());
    // The checksum covers every byte before it. The header is 18 bytes, so a frame is 18 + data +
    // 2 bytes long.
    putWord(out, crc16Modbus(out, out.size()));
    return out;
}

std::optional<Package> decode(const Bytes& b)
{
    if (b.size() < 20)
        return std::nullopt;
    // The data length sits at offset 16. For example, n = 10 needs at least 30 bytes, with the CRC
    // computed over the first 28 and read from bytes 28–29.
    size_t n = wordAt(b, 16);
    // Frames carrying more than 1024 data bytes are refused, matching the package size used by
    // send.
    if (n > 1024 || b.size() < n + 20 || crc16Modbus(b, n + 18) != wordAt(b, n + 18))
        return std::nullopt;
    Package p;
    p.lead = b[0];
    // Bytes 1–6 are the MAC; decode always yields six MAC bytes.
    p.mac.assign(b.begin() + 1, b.begin() + 7);
    p.command = b[7];
    p.sub = b[8];
    p.session = b[9];
    p.end = b[10];
    p.result = b[11];
    p.total = wordAt(b, 12);
    p.index = wordAt(b, 14);
    p.data.assign(b.begin() + 18, b.begin() + 18 + static_cast<long>(n));
    return p;
}

std::string md5Upper(const Bytes& bytes)
{
    MD5_CTX context;
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Init(&context);
    MD5Update(&context, bytes.data(), bytes.size());
    MD5Final(digest, &context);
    return hex(Bytes(digest, digest + sizeof(digest)), false);
}

Bytes textWithNul(const std::string& text)
{
    Bytes b(text.begin(), text.end());
    // Appends one terminating zero byte after the text.
    b.push_back(0);
    return b;
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    // Empty indentation makes the writer emit the value with no line breaks or indenting.
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

Package JsonClient::request(uint8_t command, uint8_t sub, const Bytes& data) const
{
    Package p;
    p.lead = m_lead;
    p.mac = m_mac;
    p.command = command;
    p.sub = sub;
    p.session = m_session;
    p.data = data;
    return p;
}

std::optional<Bytes> JsonClient::exchangeRaw(const Bytes& bytes, int timeoutMs)
{
    if (!sendRaw(bytes))
        return std::nullopt;
    auto reply = m_peer.receive(timeoutMs);
    if (!reply)
        return std::nullopt;
    return reply->bytes;
}

std::optional<Package> JsonClient::exchange(const Package& p)
{
    auto bytes = exchangeRaw(encode(p));
    // A reply that fails decode counts the same as no reply.
    return bytes ? decode(*bytes) : std::nullopt;
}

int JsonClient::single(uint8_t command, uint8_t sub, const Bytes& data, Bytes* answer)
{
    // The session is bumped before building the request, so the request and the reply check both
    // use the new value.
    nextSession();
    auto reply = exchange(request(command, sub, data));
    if (!reply || reply->command != command || reply->session != m_session)
        return -1;
    if (answer)
        *answer = reply->data;
    return reply->result;
}

std::optional<std::string> JsonClient::receive(uint8_t command, uint8_t sub, int* packages)
{
    nextSession();
    Package ask = request(command, sub);
    std::string text;
    for (;;) {
        auto reply = exchange(ask);
        if (!reply || reply->result != 0 || reply->index != ask.index || reply->session != m_session)
            return std::nullopt;
        text.append(reply->data.begin(), reply->data.end());
        ++ask.index;
        if (reply->end == 1)
            break;
    }
    if (packages)
        *packages = ask.index;
    // The acknowledgement re-asks with the index one past the last package. The reply must echo
    // that index with empty data.
    auto last = exchange(ask); // final acknowledgement
    if (!last || last->index != ask.index || !last->data.empty())
        return std::nullopt;
    return text;
}

std::optional<Json::Value> parseJson(const std::string& text)
{
    Json::Value doc;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &doc, &errors))
        return std::nullopt;
    return doc;
}

std::optional<Json::Value> JsonClient::receiveJson(uint8_t command, uint8_t sub)
{
    auto text = receive(command, sub);
    return text ? parseJson(*text) : std::nullopt;
}

std::vector<int> JsonClient::send(uint8_t command, uint8_t sub, const Bytes& payload)
{
    nextSession();
    // count rounds up. For example, 2500 bytes gives 3 packages of 1024, 1024 and 452 bytes, then
    // a closing package with index 3, no data and end = 1. An empty payload sends only the closing
    // package.
    auto count = static_cast<uint16_t>((payload.size() + 1023) / 1024);
    std::vector<int> results;
    for (uint16_t i = 0; i <= count; ++i) {
        Package p = request(command, sub);
        p.total = count;
        p.index = i;
        p.end = i == count ? 1 : 0;
        if (i < count)
            p.data.assign(
                payload.begin() + i * 1024, payload.begin() + std::min<size_t>(payload.size(), (i + 1) * 1024u));
        auto reply = exchange(p);
        // There is one entry per package, count + 1 in all. A reply with the wrong index counts as
        // -1.
        results.push_back(reply && reply->index == i ? reply->result : -1);
    }
    return results;
}

} // namespace gwtest
