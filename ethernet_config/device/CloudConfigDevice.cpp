/*
 * Drives a CAN FD gateway through the cloud library while a local JSON device object of the
 * matching type parses and builds the documents. Connect finds the model of the cloud id in the
 * user data, creates that inner object through the device factory and opens a cloud handle;
 * ready() requires both for every later operation. Loading reads two documents, info then config,
 * each by asking its length and then its text, and feeds them to the inner object. Submitting
 * sends the inner object's document back. The stop flag lives on the shared binding, so Stop on
 * one device sets it for every cloud device.
 */
#include "device/CloudConfigDevice.h"

#include "api/Logger.h"
#include "api/ResultCode.h"
#include "cloud/CloudAgentApi.h"
#include "device/DeviceFactory.h"

#include <platform/clock.h>

#include <strings.h>

#include <cstring>

namespace lansetup {

namespace {

// 64 MiB cap on a length reported by the library.
constexpr size_t kMaxDocument = 64 * 1024 * 1024;

const struct {
    const char* model;
    int type;
} kCloudModels[] = { { "brixafdn-200v", NX_TYPE_BRIXAFDN }, { "brixafdn-400v", NX_TYPE_BRIXAFDN_400V } };

// What the progress function handed to the cloud library carries.
struct ProgressContext {
    int userValue;
    NX_ProgressCallback callback;
    CloudAgentApi* api;
};

// The library calls this with the context below. It forwards the percentage to the user's
// callback, if one is set, and returns 0 once the stop flag is set, 1 otherwise.
int forwardProgress(void* context, float percent)
{
    auto* progress = static_cast<ProgressContext*>(context);
    if (progress->callback)
        progress->callback(progress->userValue, percent);
    return progress->api->stopFlag() ? 0 : 1;
}

} // namespace

CloudConfigDevice::CloudConfigDevice(uint8_t typeCode)
    : Device(typeCode)
{
}

// The cloud handle is left open, as the cloud library expects it to outlive devices.
CloudConfigDevice::~CloudConfigDevice() = default;

// The comparison ignores case and covers at most 64 characters, so "BRIXAFDN-400V" gives
// NX_TYPE_BRIXAFDN_400V; any other name gives 0.
int CloudConfigDevice::typeOfModel(const std::string& model)
{
    for (const auto& entry : kCloudModels)
        if (strncasecmp(model.c_str(), entry.model, 64) == 0)
            return entry.type;
    return 0;
}

bool CloudConfigDevice::Connect(const ConnectParams& params)
{
    if (params.kind != NX_CONNECT_CLOUD)
        return fail(kBadParameter);
    int32_t id;
    // The cloud device id is the first 4 bytes of the port field, in host byte order.
    std::memcpy(&id, params.port, sizeof(id));
    auto& api = CloudAgentApi::instance();
    std::string model;
    if (int code = api.findModel(id, model); code != kSuccess)
        return fail(code);
    int type = typeOfModel(model);
    if (type == 0)
        return fail(kModelNotSupported);
    auto inner = CreateDevice(type);
    if (!inner)
        return fail(kModelNotSupported);
    // The cast relies on the factory making a JsonConfigDevice for both cloud types. The inner
    // object is kept even if opening the handle then fails, but ready() still refuses without a
    // handle.
    m_inner.reset(static_cast<JsonConfigDevice*>(inner.release()));
    m_inner->setIdentityType(static_cast<uint8_t>(type));
    return cloud(api.openDevice(id, &m_handle));
}

bool CloudConfigDevice::Reset(const char*)
{
    return fail(kNotSupported);
}

bool CloudConfigDevice::FactoryReset(const char*)
{
    return fail(kNotSupported);
}

bool CloudConfigDevice::IsConnected() const
{
    return CloudAgentApi::instance().isOpened(m_handle);
}

bool CloudConfigDevice::Disconnect()
{
    if (!m_handle)
        return true;
    return cloud(CloudAgentApi::instance().closeDevice(m_handle));
}

bool CloudConfigDevice::ready()
{
    return m_inner && m_handle ? true : fail(kNotConnected);
}

bool CloudConfigDevice::readDocument(int lengthCode, int readCode, std::string& text)
{
    auto& api = CloudAgentApi::instance();
    int32_t length = 0;
    if (!cloud(api.exec(m_handle, lengthCode, nullptr, &length)))
        return false;
    // An empty or absurd length is a bad answer; nothing is allocated for it.
    if (length <= 0 || static_cast<size_t>(length) > kMaxDocument)
        return fail(kResponseFailed);
    // The buffer is one byte longer than the length and zero-filled, so the text stays terminated
    // even when the library fills all `length` bytes. A length of 5 gives a 6-byte buffer and size
    // 6, and strnlen then cuts at the first zero.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    CloudAgentApi::SizedText out { length + 1, buffer.data() };
    if (!cloud(api.exec(m_handle, readCode, nullptr, &out)))
        return false;
    text.assign(buffer.c_str(), strnlen(buffer.c_str(), buffer.size()));
    return true;
}

bool CloudConfigDevice::parseWithInner(const std::string& text, const char* what)
{
    uint64_t start = platform::monotonicMs();
    if (!m_inner->parseDocument(text))
        return fail(m_inner->lastError());
    Logger::info("Parse %s used %dms.", what, static_cast<int>(platform::monotonicMs() - start));
    return true;
}

bool CloudConfigDevice::LoadInfo()
{
    if (!ready())
        return false;
    Logger::info("Cloud device load info ...\n");
    // Cleared first so properties from an earlier load do not survive; the config is read only
    // after the info has parsed, into the same inner object.
    m_inner->ClearProperties();
    std::string text;
    if (!readDocument(CloudAgentApi::kInfoLength, CloudAgentApi::kInfoRead, text)
        || !parseWithInner(text, "readonly info"))
        return false;
    return readDocument(CloudAgentApi::kConfigLength, CloudAgentApi::kConfigRead, text)
        && parseWithInner(text, "config");
}

bool CloudConfigDevice::SubmitModifiedInfo(const char* password)
{
    if (!ready())
        return false;
    Logger::info("Cloud device submit config ...\n");
    std::string document = m_inner->submitDocument(password);
    // The size counts the document's terminating zero.
    CloudAgentApi::SizedText in { static_cast<int32_t>(document.size() + 1), document.data() };
    return cloud(CloudAgentApi::instance().exec(m_handle, CloudAgentApi::kConfigWrite, &in, nullptr));
}

bool CloudConfigDevice::Upgrade(
    const uint8_t* image, int length, const char*, NX_ProgressCallback progress, int userValue)
{
    if (!ready())
        return false;
    if (!image || length <= 0)
        return fail(kUpgradeFileError);
    auto& api = CloudAgentApi::instance();
    // Cleared before starting so a Stop from an earlier operation does not end this upgrade at
    // once. A failure seen with the flag set is reported as stopped instead of the library's code.
    // The context lives in this frame, so it is valid only while exec runs.
    api.stopFlag() = false;
    ProgressContext context { userValue, progress, &api };
    CloudAgentApi::UpgradeRequest request { image, length, forwardProgress, &context };
    int code = api.exec(m_handle, CloudAgentApi::kUpgrade, &request, nullptr);
    if (code == kSuccess)
        return true;
    return fail(api.stopFlag() ? kStopped : code);
}

bool CloudConfigDevice::ExecCmd(int command, void* data, void*, intptr_t, intptr_t, intptr_t)
{
    // Checked before ready(), so an unsupported command reports kNotSupported even on an
    // unconnected device. Command 2 writes the log length into `data`; command 3 reads the log
    // into the caller's buffer, bounded by its capacity.
    if (command != 2 && command != 3)
        return fail(kNotSupported);
    if (!ready())
        return false;
    auto& api = CloudAgentApi::instance();
    if (command == 2) {
        if (!data)
            return fail(kBadParameter);
        return cloud(api.exec(m_handle, CloudAgentApi::kLogLength, nullptr, data));
    }
    auto* target = static_cast<NX_LogBuffer*>(data);
    if (!target || !target->buffer)
        return fail(kBadParameter);
    CloudAgentApi::SizedText out { target->capacity, target->buffer };
    return cloud(api.exec(m_handle, CloudAgentApi::kLogRead, nullptr, &out));
}

bool CloudConfigDevice::GetProperty(const std::string& name, PropertyList::Pair& found)
{
    if (!ready())
        return false;
    return m_inner->GetProperty(name, found) ? true : fail(m_inner->lastError());
}

bool CloudConfigDevice::SetProperty(const std::string& name, const std::string& value)
{
    if (!ready())
        return false;
    return m_inner->SetProperty(name, value) ? true : fail(m_inner->lastError());
}

void CloudConfigDevice::ClearModified()
{
    // Without both there is nothing loaded to clear.
    if (m_inner && m_handle)
        m_inner->ClearModified();
}

void CloudConfigDevice::Stop()
{
    CloudAgentApi::instance().stopFlag() = true;
    if (m_inner)
        m_inner->Stop();
}

} // namespace lansetup
