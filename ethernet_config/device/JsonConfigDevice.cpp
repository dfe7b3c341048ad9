/*
 * Carries out the device operations of the JSON-configured family over framed packages. Each
 * operation first clears the stop flag and gets a link through link(), which may create a deferred
 * UDP link. exchange() wraps that link together with the lead byte, the MAC, the broadcast flag
 * and the stop flag. Requests are named by command/sub pairs. Load receives packages, joins them
 * into one text and maps the JSON into properties through the property map. Submit and upgrade
 * split a payload into frames and send them, and every device result code passes through outcome()
 * into lastError().
 */
#include "device/JsonConfigDevice.h"

#include "api/BindAddress.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "stream/FieldDescriptor.h"
#include "transport/LinkFactory.h"
#include "transport/SearchReply.h"
#include "json/Md5.h"
#include "json/SecretMask.h"

#include <platform/clock.h>

#include <algorithm>
#include <cstring>

namespace lansetup {

namespace {

constexpr uint16_t kImageMagic = 0xABCD;

// Reads bytes in low-to-high order: 10 00 00 00 gives 16.
uint32_t littleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The difference is cut to int, so it only serves short timings such as the parse logs.
int elapsedMs(uint64_t start)
{
    return static_cast<int>(platform::monotonicMs() - start);
}

} // namespace

JsonConfigDevice::JsonConfigDevice(
    uint8_t typeCode, uint8_t leadByte, const PropertyMap& map, CanClock clock, const char* resolveOwner)
    : Device(typeCode)
    , m_leadByte(leadByte)
    , m_map(&map)
    , m_clock(clock)
    , m_resolveOwner(resolveOwner)
{
}

bool JsonConfigDevice::ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info)
{
    std::string error;
    if (parseJsonSearchReply(data, length, m_leadByte, info, &error))
        return true;
    // A reply the parser rejects without setting an error returns false and logs nothing.
    if (!error.empty())
        Logger::info("%s: failed to parse json text! %s \n", "JsonConfigDevice::ParseSearchedDevInfo", error.c_str());
    return false;
}

void JsonConfigDevice::ApplySearchInfo(const SearchInfo& info)
{
    applyIdentity(info, kConfigPort);
}

bool JsonConfigDevice::Connect(const ConnectParams& params)
{
    // The old link is dropped first, so a failed serial open leaves the device with no link at
    // all.
    adoptLink(nullptr);
    // Any kind other than serial gets a UDP link and success without contacting the device.
    if (params.kind != NX_CONNECT_SERIAL) {
        adoptLink(makeUdpLink(kConfigPort));
        return true;
    }
    SerialLineSettings settings;
    // strnlen keeps the read inside the 32-byte port field even when it has no terminator.
    settings.portName.assign(params.port, strnlen(params.port, sizeof(params.port)));
    settings.baudRate = static_cast<uint32_t>(params.baudRate);
    settings.byteSize = params.byteSize;
    settings.stopBits = params.stopBits;
    settings.parity = params.parity;
    settings.timeoutMs = params.timeoutMs;
    auto link = linkFactory().serial(settings);
    if (!link->Connect())
        return fail(kSerialOpenFailed);
    adoptLink(std::move(link));
    return true;
}

bool JsonConfigDevice::Disconnect()
{
    adoptLink(nullptr);
    return true;
}

Communication::LogMasker JsonConfigDevice::logMasker() const
{
    // Held through shared_ptr so every copy of the returned callable uses the same masker object.
    auto masker = std::make_shared<JsonFrameMasker>();
    return [masker](const uint8_t* data, size_t length, std::vector<bool>& secret) { (*masker)(data, length, secret); };
}

std::optional<JsonExchange> JsonConfigDevice::exchange()
{
    if (!link()) {
        fail(kNotConnected);
        return std::nullopt;
    }
    JsonExchange::Peer peer;
    peer.lead = m_leadByte;
    // The identity keeps the MAC as text; the peer needs its bytes.
    parseMac(m_identity.mac, peer.mac.data());
    peer.broadcast = m_identity.broadcast;
    return std::optional<JsonExchange>(std::in_place, *m_transport, peer, m_stop);
}

bool JsonConfigDevice::outcome(int code)
{
    return code == kSuccess ? true : fail(code);
}

bool JsonConfigDevice::singleCommand(
    uint8_t command, uint8_t sub, const char* text, JsonPackage* reply, int timeoutMs, const char* owner)
{
    auto link = exchange();
    if (!link)
        return false;
    JsonPackage request = link->request(command, sub);
    if (text)
        request.setText(text);
    // The exchange's own default owner applies when none is given.
    return owner ? outcome(link->single(request, reply, timeoutMs, owner))
                 : outcome(link->single(request, reply, timeoutMs));
}

bool JsonConfigDevice::digestCommand(uint8_t command, uint8_t sub, const char* password)
{
    // A null password fails with the password code before any link is looked for.
    if (!password)
        return fail(kPasswordWrong);
    return singleCommand(command, sub, passwordDigest(password).c_str());
}

bool JsonConfigDevice::receiveTransfer(uint8_t command, uint8_t sub, std::vector<JsonPackage>& packages)
{
    auto link = exchange();
    if (!link)
        return false;
    return outcome(link->receive(link->request(command, sub), packages));
}

bool JsonConfigDevice::joinDocument(const std::vector<JsonPackage>& packages, const char* owner, std::string& text)
{
    if (packages.empty()) {
        Logger::info("%s: no package! \n", owner);
        return fail(kParseError);
    }
    // The first package's total must equal the number received: a total of 3 with 2 packages gives
    // a parse error.
    if (packages.front().total != packages.size()) {
        Logger::info("%s: Lose package, need %d, but recv %d ! \n", owner, packages.front().total,
            static_cast<int>(packages.size()));
        return fail(kParseError);
    }
    text.clear();
    for (const auto& package : packages)
        text.append(package.data.begin(), package.data.end());
    // Cuts at the first NUL, so the text "ab\0\0" of size 4 shrinks to 2.
    text.resize(strnlen(text.c_str(), text.size()));
    return true;
}

bool JsonConfigDevice::parseDocument(const std::string& text)
{
    const char* owner = "JsonConfigDevice::ParseDevInfo";
    Logger::info("Load: %s \n", maskJsonSecrets(text).c_str());
    Json::Value root;
    std::string error;
    if (!parseJsonObject(text.data(), text.size(), root, error)) {
        Logger::info("%s: failed to parse json text! %s \n", owner, error.c_str());
        return fail(kParseError);
    }
    if (!readMappedValues(root, *m_map, m_properties, error)) {
        Logger::info("%s: exception occurred, %s ! \n", owner, error.c_str());
        return fail(kParseError);
    }
    // Derived baud properties need the values just read, and the identity refresh comes last so it
    // sees them all.
    deriveBaudProperties(m_properties);
    RefreshIdentity();
    return true;
}

bool JsonConfigDevice::loadDocument(uint8_t command, uint8_t sub, const char* what)
{
    std::vector<JsonPackage> packages;
    std::string text;
    if (!receiveTransfer(command, sub, packages) || !joinDocument(packages, "JsonConfigDevice::ParseDevInfo", text))
        return false;
    // The clock starts after the transfer, so the log line times the parse alone.
    uint64_t start = platform::monotonicMs();
    if (!parseDocument(text))
        return false;
    Logger::info("Parse %s used %dms.", what, elapsedMs(start));
    return true;
}

bool JsonConfigDevice::LoadInfo()
{
    clearStop();
    if (!link())
        return fail(kNotConnected);
    // Cleared before preLoad and the document read, so a failed load leaves no stale values; a
    // failing preLoad skips the document.
    m_properties.clear();
    return preLoad() && loadDocument(2, 1, "load info");
}

std::string JsonConfigDevice::submitDocument(const char* password)
{
    // Works on a copy so that resolving the baud properties leaves the caller's changes in
    // m_modified untouched.
    PropertyList changes = m_modified;
    resolveBaudProperties(changes, m_clock, m_resolveOwner);
    std::vector<std::string> unknown;
    // Names missing from the map end up in `unknown` and are only logged here.
    std::string document = buildSubmitDocument(*m_map, changes, password, unknown);
    for (const auto& name : unknown)
        Logger::info("%s: property name %s not defined! \n", "JsonConfigDevice::GetSubmitInfo", name.c_str());
    Logger::info("Submit: %s \n", maskJsonSecrets(document).c_str());
    return document;
}

bool JsonConfigDevice::SubmitModifiedInfo(const char* password)
{
    clearStop();
    auto link = exchange();
    if (!link)
        return false;
    // The link check comes first, so an unconnected device reports 4 even without a password.
    if (!password) {
        Logger::info("%s: need password! \n", "JsonConfigDevice::SubmitModifiedInfo");
        return fail(kPasswordWrong);
    }
    uint64_t start = platform::monotonicMs();
    std::string document = submitDocument(password);
    // An empty document is only logged; splitPayload then decides, and no frames gives an internal
    // error.
    if (document.empty())
        Logger::info("%s: empty json string! \n", "JsonConfigDevice::GetSubmitInfoFrames");
    auto frames = splitPayload(link->request(2, 2), reinterpret_cast<const uint8_t*>(document.data()), document.size());
    if (frames.empty())
        return fail(kInternalError);
    Logger::info("Parse submit info used %dms.", elapsedMs(start));
    return outcome(link->send(frames));
}

bool JsonConfigDevice::Reset(const char* password)
{
    clearStop();
    // Reset is command 5/0 and factory reset 6/0, each carrying the password digest.
    return digestCommand(5, 0, password);
}

bool JsonConfigDevice::FactoryReset(const char* password)
{
    clearStop();
    return digestCommand(6, 0, password);
}

bool JsonConfigDevice::checkImage(const uint8_t* image, int length)
{
    // Negative, empty, header-only and unsplittable images are refused before any copy.
    if (!image || length <= static_cast<int>(kImageHeaderSize) || static_cast<size_t>(length) > kMaxJsonPayload)
        return fail(kUpgradeFileError);
    // Header: bytes 0-1 magic, byte 2 device type, bytes 4-7 payload length, bytes 8-23 the
    // payload's MD5, all little-endian; a 1024-byte image has payload 1000, so bytes 4-7 must read
    // E8 03 00 00.
    size_t payload = static_cast<size_t>(length) - kImageHeaderSize;
    // The magic is read low byte first, so the file starts CD AB.
    if ((image[0] | image[1] << 8) != kImageMagic || image[2] != m_identity.deviceType
        || littleEndian32(image + 4) != payload)
        return fail(kUpgradeFileError);
    auto digest = md5(image + kImageHeaderSize, payload);
    if (!std::equal(digest.begin(), digest.end(), image + 8))
        return fail(kUpgradeFileError);
    return true;
}

std::vector<JsonPackage> JsonConfigDevice::imageFrames(const uint8_t* image, int length)
{
    std::vector<JsonPackage> frames;
    // The whole image, header included, is split under request 3/0.
    if (auto link = exchange(); link && length > 0)
        frames = splitPayload(link->request(3, 0), image, static_cast<size_t>(length));
    if (frames.empty())
        Logger::error("Generate upgrade frames failed!");
    return frames;
}

bool JsonConfigDevice::sendImage(const std::vector<JsonPackage>& frames, NX_ProgressCallback progress, int userValue)
{
    auto link = exchange();
    if (!link)
        return false;
    JsonExchange::Progress report;
    // Without a callback the report stays empty.
    if (progress)
        report = [progress, userValue](float percent) { progress(userValue, percent); };
    return outcome(link->send(frames, report));
}

bool JsonConfigDevice::Upgrade(
    const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue)
{
    clearStop();
    if (!link())
        return fail(kNotConnected);
    if (!checkImage(image, length))
        return false;
    if (!password)
        return fail(kPasswordWrong);
    // Frames are built before any command is sent, so an image that cannot be split sends nothing.
    auto frames = imageFrames(image, length);
    if (frames.empty())
        return fail(kInternalError);
    Logger::info("Device upgrade ...");
    // Command 3/1 with the digest goes first; when it fails, no image frame is sent.
    return digestCommand(3, 1, password) && sendImage(frames, progress, userValue);
}

} // namespace lansetup
