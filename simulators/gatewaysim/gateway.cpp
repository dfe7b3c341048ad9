/*
 * Models one simulated device: its configuration, its current pages beside a factory copy, its
 * counters, and for JSON families a JsonDevice that carries that protocol. Network code first
 * calls accept or acceptJson to parse a datagram and check that it is addressed to this device's
 * MAC. It then calls apply or applyJson to change state and get an answer, while searchReply
 * builds the discovery answer. Firmware uploads from any path end in recordUpload, and state()
 * reports everything as one JSON object.
 */
#include "gateway.h"

#include "hex.h"

#include <cstdio>

namespace gatewaysim {

namespace {

JsonDevice::Settings jsonSettings(const DeviceConfig& c)
{
    JsonDevice::Settings s;
    s.family = c.family;
    // The last identity field is true only for a device with a cloud id.
    s.identity = { c.name, macText(c.mac), c.ip, c.family->model, c.firmware, c.hardware, c.serial, c.cloudSerial,
        c.family->type, c.cloudId.has_value() };
    s.password = c.password;
    s.documentPatch = c.document;
    s.basePatch = c.baseDocument;
    return s;
}

} // namespace

Gateway::Gateway(DeviceConfig config)
    : m_config(std::move(config))
    , m_pages(initialPages(m_config))
    , m_factoryPages(m_pages)
{
    // Only JSON families get m_json, and applyJson and cloudImage dereference it, so both need a
    // JSON-family device.
    if (family().kind == FamilyKind::Json)
        m_json.emplace(jsonSettings(m_config));
}

std::vector<uint8_t> Gateway::searchReply(const ReplyFault& fault) const
{
    SearchIdentity id;
    id.type = family().type;
    id.mac = m_config.mac;
    id.ip = m_config.ip;
    id.ipMode = m_config.ipMode;
    id.firmware = m_config.firmware;
    id.configPort = m_config.configPort;
    id.hardware = m_config.hardware;
    id.serial = m_config.serial;
    id.cloudSerial = m_config.cloudSerial;
    id.name = m_config.name;
    // Families without a JSON lead byte use 0x55, so a jsonReply device of another kind can still
    // frame its answer.
    id.jsonLead = family().kind == FamilyKind::Json ? family().jsonLead : 0x55;
    if (m_config.jsonReply)
        return encodeAnswer(jsonSearchFrame(id), fault);
    auto reply = binarySearchReply(id);
    // The wrong fault removes the last byte, so the binary answer is one byte short.
    if (fault.wrong)
        reply.pop_back();
    return reply;
}

std::optional<JsonFrame> Gateway::acceptJson(const uint8_t* data, size_t len, std::string* why, bool serial) const
{
    if (!m_json) {
        *why = "not a search request";
        return std::nullopt;
    }
    auto frame = parseJsonFrame(family().jsonLead, data, len, why);
    // A request carrying the all-zero MAC is taken only when serial is true; any other MAC must
    // equal this device's.
    if (frame && frame->mac != m_config.mac && !(serial && frame->mac == MacAddress {})) {
        *why = "request for another device (MAC " + macText(frame->mac) + ")";
        frame.reset();
    }
    return frame;
}

JsonDevice::Outcome Gateway::applyJson(const JsonFrame& request)
{
    JsonDevice::Outcome outcome = m_json->handle(request);
    if (outcome.upload)
        recordUpload(outcome.upload->size, outcome.upload->hash, outcome.upload->head);
    return outcome;
}

std::optional<Request> Gateway::accept(uint16_t port, const uint8_t* data, size_t len, std::string* why) const
{
    std::optional<Request> request;
    // Port 8810 takes requests only on Rl converters, and 8801 goes through the family's config
    // parser; any other port is refused.
    if (port == 8810 && family().kind == FamilyKind::Rl)
        request = parseLongFactoryReset(data, len, why);
    else if (port == 8801)
        request = parseConfigRequest(family().kind, data, len, why);
    else
        *why = "this device takes no requests on this port";
    // Every parsed request must name this device's MAC, or it is dropped with the reason in why.
    if (request && request->mac != m_config.mac) {
        *why = "request for another device (MAC " + macText(request->mac) + ")";
        request.reset();
    }
    return request;
}

Gateway::Outcome Gateway::apply(const Request& request)
{
    Outcome outcome;
    auto page = m_pages.find(request.page);
    switch (request.kind) {
    case RequestKind::ReadPage:
        if (page == m_pages.end())
            outcome.problem = "no page " + std::to_string(request.page);
        else
            outcome.reply = pageReply(m_config.mac, request.page, page->second);
        break;
    case RequestKind::WritePage:
        // A write must match the page length exactly: 200 bytes to a 256-byte page is refused and
        // leaves the page unchanged.
        if (page == m_pages.end() || page->second.size() != request.data.size()) {
            outcome.problem = "write of " + std::to_string(request.data.size()) + " bytes to page "
                + std::to_string(request.page) + " refused (page length "
                + (page == m_pages.end() ? std::string("none") : std::to_string(page->second.size())) + ")";
        } else {
            page->second = request.data;
            ++m_pageWrites;
        }
        break;
    case RequestKind::Restart:
        ++m_restarts;
        // A restart leaves upgrade mode, so an upload must follow StartUpgrade with no restart in
        // between.
        m_upgradeMode = false;
        break;
    case RequestKind::FactoryReset:
        ++m_factoryResets;
        // A factory reset restores every page, including the password held in page 0.
        m_pages = m_factoryPages;
        m_upgradeMode = false;
        break;
    case RequestKind::StartUpgrade: m_upgradeMode = true; break;
    }
    return outcome;
}

bool Gateway::cloudImage(const std::vector<uint8_t>& image, std::string* problem)
{
    auto upload = m_json->cloudImage(image, problem);
    if (upload)
        recordUpload(upload->size, upload->hash, upload->head);
    return upload.has_value();
}

std::string Gateway::password() const
{
    // Without pages, the configured password is reported; otherwise it is read from page 0 at the
    // family's offsets, so page writes change it.
    if (m_pages.empty())
        return m_config.password;
    const IdentityLayout& at = identityLayout(family().kind);
    return pageText(m_pages.at(0), at.pass, at.passLen);
}

bool Gateway::acceptsUpload() const
{
    // A converter accepts uploads when StartUpgrade has armed it or when its config port is 0.
    return isConverter(family()) && (m_upgradeMode || m_config.configPort == 0);
}

void Gateway::recordUpload(uint64_t size, uint64_t hash, const std::vector<uint8_t>& head)
{
    ++m_uploads;
    m_uploadSize = size;
    m_uploadHash = hash;
    m_uploadHead = head;
    // Each recorded upload disarms upgrade mode again.
    m_upgradeMode = false;
}

Json::Value Gateway::state() const
{
    Json::Value s;
    s["ip"] = m_config.ip;
    s["type"] = family().type;
    s["model"] = family().model;
    s["name"] = m_config.name;
    s["mac"] = macText(m_config.mac);
    s["firmware"] = m_config.firmware;
    s["ipMode"] = m_config.ipMode;
    s["configPort"] = m_config.configPort;
    s["reply"] = m_config.jsonReply ? "json" : "binary";
    s["password"] = password();
    s["pages"] = Json::objectValue;
    for (const auto& [number, bytes] : m_pages)
        s["pages"][std::to_string(number)] = toHex(bytes, false);
    s["restarts"] = m_restarts;
    s["factoryResets"] = m_factoryResets;
    s["pageWrites"] = m_pageWrites;
    // This reports either arming path: a converter's upload mode or the JSON device's own armed
    // state.
    s["upgradeMode"] = acceptsUpload() || (m_json && m_json->armed());
    s["uploads"] = m_uploads;
    s["firmwareUpload"] = Json::nullValue;
    if (m_uploads > 0) {
        Json::Value upload;
        upload["size"] = Json::UInt64(m_uploadSize);
        char hash[20];
        // The 64-bit hash prints as 16 zero-padded upper-case hex digits, and the 20-byte buffer
        // leaves room for the terminator.
        std::snprintf(hash, sizeof(hash), "%016llX", static_cast<unsigned long long>(m_uploadHash));
        upload["fnv1a64"] = hash;
        // The head bytes are listed only for uploads no larger than kUploadHexLimit.
        if (m_uploadSize <= kUploadHexLimit)
            upload["hex"] = toHex(m_uploadHead, false);
        s["firmwareUpload"] = upload;
    }
    // The JSON device adds its own fields after the common ones.
    if (m_json)
        m_json->addState(s);
    if (m_config.cloudId)
        s["cloudId"] = Json::UInt(*m_config.cloudId);
    return s;
}

} // namespace gatewaysim
