/*
 * Implements the shared read, write, reset and upgrade flow for devices whose configuration sits
 * in fixed binary pages. LoadInfo first picks the firmware's layout, then reads each page in
 * ascending order, checks every reply and decodes its fields into properties and the page buffer.
 * SubmitModifiedInfo refuses to run before a successful load; it encodes the modified pairs into
 * those buffers, sends each page whole and restarts the device. Upgrade enters the family's upload
 * mode and hands the image to FirmwareUpload, while logMasker hides password bytes in logged
 * frames.
 */
#include "stream/StreamConfigDevice.h"

#include "api/BindAddress.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "stream/FirmwareUpload.h"
#include "transport/SearchReply.h"

#include <cstring>
#include <mutex>

namespace lansetup {

namespace {

constexpr uint8_t kMagic[4] = { 0x00, 0x02, 0x00, 0x02 };
constexpr size_t kReplyDataOffset = 15;
// A 65-byte page therefore needs a reply of at least 82 bytes, with 00 FF at indexes 80 and 81.
constexpr size_t kReplyOverhead = 17; // header, page byte and 00 FF trailer

bool isPasswordField(const std::string& name)
{
    return name == "PASS" || name == "PPPOE_PWD";
}

} // namespace

StreamConfigDevice::StreamConfigDevice(uint8_t typeCode)
    : Device(typeCode)
{
}

bool StreamConfigDevice::ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info)
{
    return parseStreamSearchReply(data, length, info);
}

void StreamConfigDevice::ApplySearchInfo(const SearchInfo& info)
{
    applyIdentity(info, kConfigPort);
}

bool StreamConfigDevice::failStoppedOr(int code)
{
    return fail(stopRequested() ? kStopped : code);
}

std::array<uint8_t, 6> StreamConfigDevice::macBytes() const
{
    std::array<uint8_t, 6> mac {};
    parseMac(m_identity.mac, mac.data());
    return mac;
}

std::vector<uint8_t> StreamConfigDevice::frameHeader() const
{
    std::vector<uint8_t> frame(kMagic, kMagic + 4);
    auto mac = macBytes();
    frame.insert(frame.end(), mac.begin(), mac.end());
    return frame;
}

std::vector<uint8_t> StreamConfigDevice::buildReadRequest(uint8_t page) const
{
    auto frame = frameHeader();
    // The request is 17 bytes in all, with the page number at index 14, where the reply carries it
    // too.
    frame.insert(frame.end(), { 0xA1, 0x14, 0x02, 0x00, page, 0x00, 0xFF });
    return frame;
}

std::vector<uint8_t> StreamConfigDevice::restartRequest() const
{
    // The restart reuses the read form with page byte 0x81.
    return buildReadRequest(0x81);
}

std::vector<uint8_t> StreamConfigDevice::macResetRequest() const
{
    // This frame has no frameHeader; it is 3 + 6 + 16 = 25 bytes.
    std::vector<uint8_t> frame = { 0xA1, 0x25, 0x06 };
    auto mac = macBytes();
    frame.insert(frame.end(), mac.begin(), mac.end());
    frame.insert(frame.end(), 16, 0xFF);
    return frame;
}

void StreamConfigDevice::rebuildTables()
{
    // Every search reply creates trial devices, so tables are built once per layout.
    static std::mutex mutex; // guards cache
    // Entries are never removed, so each layout key keeps one table set for the whole process,
    // shared by every device that uses it.
    static std::map<int, std::shared_ptr<const PageLayout>> cache;
    {
        std::lock_guard lock(mutex);
        auto& slot = cache[layoutKey()];
        if (!slot) {
            auto layout = std::make_shared<PageLayout>();
            buildTables(*layout);
            slot = std::move(layout);
        }
        m_layout = slot;
    }
    // The buffers are replaced even when the layout came from the cache, so bytes read under an
    // earlier layout are dropped.
    m_pages.clear();
    for (const auto& [page, length] : m_layout->pageLengths)
        m_pages[page] = std::vector<uint8_t>(length, 0);
}

bool StreamConfigDevice::passwordAccepted(const char* password) const
{
    const auto* pass = m_properties.find("PASS");
    // Until a load puts PASS among the properties, any password passes, even null; after that, a
    // null password fails.
    return !pass || (password && pass->second == password);
}

bool StreamConfigDevice::sendRequest(const std::vector<uint8_t>& request)
{
    if (stopRequested())
        return fail(kStopped);
    if (!m_transport->Send(request.data(), request.size(), kSendTimeoutMs))
        return fail(kCommunicationError);
    return true;
}

bool StreamConfigDevice::decodeReadReply(uint8_t page, const uint8_t* data, size_t length)
{
    auto it = m_pages.find(page);
    if (it == m_pages.end())
        return false;
    size_t pageLength = it->second.size();
    if (length < pageLength + kReplyOverhead || std::memcmp(data, kMagic, 4) != 0 || data[14] != page
        || data[kReplyDataOffset + pageLength] != 0x00 || data[kReplyDataOffset + pageLength + 1] != 0xFF)
        return false;
    const uint8_t* pageData = data + kReplyDataOffset;
    for (const auto& field : m_layout->fields) {
        if (field.page != page)
            continue;
        // Properties already set for earlier fields stay set when this fails; the page buffer is
        // copied only after every field fits.
        if (field.offset + field.length > pageLength) {
            Logger::error("%s: data length error, %zu > %zu \n", "StreamConfigDevice::CreateProperties",
                field.offset + field.length, pageLength);
            return false;
        }
        m_properties.set(field.name, decodeField(field.kind, pageData + field.offset, field.length));
    }
    std::memcpy(it->second.data(), pageData, pageLength);
    return true;
}

bool StreamConfigDevice::loadPage(uint8_t page)
{
    Logger::info("Load info for page %d ...", page);
    // Waits 20 ms before every page request; a stop during the wait ends the load.
    if (!pause(kPageReadPauseMs))
        return fail(kStopped);
    // Drops anything left from an earlier exchange, so the next reply belongs to this request.
    m_transport->ClearRecvBuffer();
    if (!sendRequest(buildReadRequest(page)))
        return false;
    std::vector<uint8_t> reply(kReplyBufferSize, 0);
    long count = m_transport->Recv(reply.data(), reply.size(), kReplyTimeoutMs);
    if (count <= 0)
        return failStoppedOr(kCommunicationError);
    if (!decodeReadReply(page, reply.data(), static_cast<size_t>(count))) {
        Logger::info("Parse recv data failed! page %d, len %ld ", page, count);
        return fail(kParseError);
    }
    return true;
}

void StreamConfigDevice::applyFirmwareLayout()
{
    if (adjustLayout(m_identity.firmware))
        rebuildTables();
}

bool StreamConfigDevice::LoadInfo()
{
    clearStop();
    if (!link())
        return fail(kNotConnected);
    applyFirmwareLayout();
    // Cleared before the first page, so a failed load leaves only the pages read so far; m_loaded
    // is set only once every page has decoded.
    m_properties.clear();
    for (const auto& entry : m_pages) {
        if (!loadPage(entry.first))
            return false;
    }
    RefreshIdentity();
    m_loaded = true;
    return true;
}

void StreamConfigDevice::encodeModified()
{
    // Each modified name is looked up over the pages in ascending order; a field whose bytes would
    // run past its page buffer is silently left out.
    for (const auto& [name, value] : m_modified.pairs()) {
        const FieldDescriptor* target = nullptr;
        for (const auto& entry : m_pages) {
            for (const auto& field : m_layout->fields) {
                if (field.page == entry.first && field.name == name) {
                    target = &field;
                    break;
                }
            }
            if (target)
                break;
        }
        if (!target) {
            Logger::error("Unknown property: %s \n", name.c_str());
            continue;
        }
        auto& page = m_pages[target->page];
        if (target->offset + target->length <= page.size())
            encodeField(target->kind, value, page.data() + target->offset, target->length);
    }
}

bool StreamConfigDevice::SubmitModifiedInfo(const char* password)
{
    clearStop();
    if (!link())
        return fail(kNotConnected);
    if (!m_loaded)
        return fail(kNotLoaded);
    if (!passwordAccepted(password))
        return fail(kPasswordWrong);
    encodeModified();
    // Every page is sent whole, so fields nobody modified go back with the bytes last read.
    for (const auto& entry : m_pages) {
        Logger::info("Submit info for page %d ...", entry.first);
        auto request = buildWriteRequest(entry.first);
        if (request.empty())
            return fail(kInternalError);
        if (!sendRequest(request))
            return false;
    }
    // The restart's own result is not checked; afterwards a new LoadInfo is needed before the next
    // submit.
    restart(password);
    m_loaded = false;
    return true;
}

bool StreamConfigDevice::restart(const char* password)
{
    // The stop flag is not cleared here; Reset and SubmitModifiedInfo clear it before calling.
    if (!link())
        return fail(kNotConnected);
    if (!passwordAccepted(password))
        return fail(kPasswordWrong);
    auto request = buildRestartRequest();
    if (request.empty())
        return fail(kInternalError);
    Logger::info("Device reset... \n");
    return sendRequest(request);
}

bool StreamConfigDevice::Reset(const char* password)
{
    clearStop();
    return restart(password);
}

bool StreamConfigDevice::FactoryReset(const char* password)
{
    clearStop();
    if (!link())
        return fail(kNotConnected);
    if (!passwordAccepted(password))
        return fail(kPasswordWrong);
    auto request = buildFactoryResetRequest();
    if (request.empty())
        return fail(kInternalError);
    return sendRequest(request);
}

int StreamConfigDevice::enterUpgradeMode(const char*)
{
    return kNotSupported;
}

void StreamConfigDevice::logReplyError(const std::string&) const
{
    Logger::info("[Upgrade] Device reply error! \n");
}

bool StreamConfigDevice::Upgrade(
    const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue)
{
    clearStop();
    if (!upgradable())
        return fail(kNotSupported);
    if (!link())
        return fail(kNotConnected);
    // A negative length would otherwise turn into an enormous size.
    if (!image || length <= 0)
        return fail(kUpgradeFileError);
    if (!passwordAccepted(password))
        return fail(kPasswordWrong);
    // This runs only after every check has passed, so a wrong password never switches the device
    // into upload mode.
    int code = enterUpgradeMode(password);
    if (code != kSuccess)
        return fail(code);
    FirmwareUpload upload(m_identity.ip, &m_stop);
    code = upload.run(image, static_cast<size_t>(length), progress, userValue);
    // kResponseFailed covers both silence and a failure reply; refused() tells them apart.
    if (code == kResponseFailed) {
        logReplyError(upload.lastReply());
        // Silence stays a communication error; a gateway that says it failed is a
        // failed response.
        if (!upload.refused())
            code = kCommunicationError;
    }
    return code == kSuccess ? true : fail(code);
}

Communication::LogMasker StreamConfigDevice::logMasker() const
{
    return [this](const uint8_t* data, size_t length, std::vector<bool>& secret) { markSecrets(data, length, secret); };
}

// Password fields travel inside read replies (page at byte 14, data from 15) and
// inside the family's write requests.
void StreamConfigDevice::markSecrets(const uint8_t* data, size_t length, std::vector<bool>& secret) const
{
    if (length <= kReplyDataOffset || std::memcmp(data, kMagic, 4) != 0)
        return;
    auto position = writtenPage(data, length);
    // A frame that is not a write request of this family is treated as a read reply, with the page
    // byte at 14 and data from 15.
    if (!position)
        position = std::make_pair(data[14], kReplyDataOffset);
    for (const auto& field : m_layout->fields) {
        if (field.page != position->first || !isPasswordField(field.name))
            continue;
        // The secret vector has one entry per byte (see logDump), and i < length keeps the index
        // in range. For PASS at page 0 offset 16 in a read reply, bytes 31 to 46 are masked.
        for (size_t i = position->second + field.offset;
             i < length && i < position->second + field.offset + field.length; ++i)
            secret[i] = true;
    }
}

} // namespace lansetup
