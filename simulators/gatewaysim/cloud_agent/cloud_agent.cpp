// libCloudAgent.so of the simulated cloud: the twelve KC_ entry points a cloud
// client library is reached through, passing every call on to gatewaysim's cloud
// service (one JSON object per line over TCP; README.md). Test tool only: it
// connects to loopback addresses and nowhere else.
#include "cloud_agent.h"

#include "platform/clock.h"
#include "platform/socket.h"

#include <json/json.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#define KC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFailed = 1;
constexpr int kUnreachable = 4;
constexpr int kAnswerTimeoutMs = 10000;
constexpr size_t kImagePiece = 64 * 1024;

// The user data block: header, 100 device records of 378 bytes, their count.
constexpr size_t kHeader = 128;
constexpr size_t kRecord = 378;
constexpr size_t kMaxRecords = 100;
constexpr size_t kCountAt = kHeader + kMaxRecords * kRecord;

struct DeviceHandle {
    uint32_t id;
    bool open;
};

class Agent {
public:
    void setServer(const char* host, int port)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_host = host ? host : "";
        m_port = port;
        m_socket.close();
    }

    int login(const char* user, const char* password);
    int logout();
    bool connected() const { return m_socket.valid(); }
    void* userData() { return m_loggedIn ? m_userData.data() : nullptr; }
    DeviceHandle* open(uint32_t id);
    DeviceHandle* find(void* handle);
    int exec(DeviceHandle& device, int code, void* input, void* output);

private:
    Json::Value request(const Json::Value& message);
    bool connect();
    bool readLine(std::string* line);
    void fillUserData(const Json::Value& devices);
    int readText(DeviceHandle& device, int code, std::string* text);
    int upgrade(DeviceHandle& device, const KcUpgradeIn& in);

    std::mutex m_mutex; // one request and answer at a time on the connection
    std::string m_host;
    int m_port = 0;
    platform::Socket m_socket;
    std::string m_received;
    bool m_loggedIn = false;
    std::vector<uint8_t> m_userData = std::vector<uint8_t>(kCountAt + 4);
    std::vector<std::unique_ptr<DeviceHandle>> m_handles; // kept: callers may ask after closing
};

Agent& agent()
{
    static Agent instance;
    return instance;
}

int codeOf(const Json::Value& answer)
{
    return answer["code"].isInt() ? answer["code"].asInt() : kFailed;
}

bool Agent::connect()
{
    sockaddr_in addr {};
    if (!platform::makeAddress(m_host, static_cast<uint16_t>(m_port), &addr)
        || (ntohl(addr.sin_addr.s_addr) >> 24) != 127)
        return false; // the simulated cloud lives on loopback only
    m_socket = platform::Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    m_received.clear();
    if (m_socket.valid() && ::connect(m_socket.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
        return true;
    m_socket.close();
    return false;
}

bool Agent::readLine(std::string* line)
{
    uint64_t end = platform::monotonicMs() + kAnswerTimeoutMs;
    size_t nl;
    while ((nl = m_received.find('\n')) == std::string::npos) {
        uint64_t now = platform::monotonicMs();
        if (now >= end || platform::waitReadable(m_socket.fd(), static_cast<int>(end - now)) != 1)
            return false;
        char buffer[65536];
        ssize_t n = recv(m_socket.fd(), buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        m_received.append(buffer, static_cast<size_t>(n));
    }
    *line = m_received.substr(0, nl);
    m_received.erase(0, nl + 1);
    return true;
}

// Sends one request and waits for its answer; code 4 when the service cannot
// be reached or does not answer.
Json::Value Agent::request(const Json::Value& message)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string text = Json::writeString(writer, message) + "\n";
    std::string line;
    Json::Value answer;
    if ((m_socket.valid() || connect())
        && platform::sendNoSignal(m_socket.fd(), text.data(), text.size()) == static_cast<long>(text.size())
        && readLine(&line)) {
        Json::CharReaderBuilder builder;
        std::istringstream in(line);
        std::string errors;
        if (Json::parseFromStream(builder, in, &answer, &errors) && answer.isObject())
            return answer;
    }
    m_socket.close();
    answer["code"] = kUnreachable;
    return answer;
}

void putText(uint8_t* at, size_t size, const std::string& text)
{
    std::memcpy(at, text.data(), std::min(size, text.size()));
}

void putWord(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Record layout: id; name, cloud serial, IP, model (at 196), firmware texts of
// 64 bytes from 4; channel count at 356, online flag at 357, one byte per
// channel (1 = enabled) from 361, type code at 377.
void Agent::fillUserData(const Json::Value& devices)
{
    std::fill(m_userData.begin(), m_userData.end(), 0);
    putText(m_userData.data(), kHeader, "gatewaysim cloud service");
    for (Json::ArrayIndex i = 0; i < devices.size() && i < kMaxRecords; ++i) {
        const Json::Value& d = devices[i];
        uint8_t* r = m_userData.data() + kHeader + i * kRecord;
        putWord(r, d["id"].asUInt());
        putText(r + 4, 64, d["name"].asString());
        putText(r + 68, 64, d["cloudSerial"].asString());
        putText(r + 132, 64, d["ip"].asString());
        putText(r + 196, 64, d["model"].asString());
        putText(r + 260, 64, d["firmware"].asString());
        int channels = std::clamp(d["channels"].asInt(), 0, 16);
        r[356] = static_cast<uint8_t>(channels);
        putWord(r + 357, 1);
        for (int c = 0; c < channels; ++c)
            r[361 + c] = c == 0 ? 1 : 0;
        r[377] = static_cast<uint8_t>(d["type"].asInt());
    }
    putWord(m_userData.data() + kCountAt, devices.size());
}

int Agent::login(const char* user, const char* password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value message;
    message["op"] = "login";
    message["user"] = user ? user : "";
    message["password"] = password ? password : "";
    m_socket.close();
    Json::Value answer = request(message);
    m_loggedIn = codeOf(answer) == 0;
    if (m_loggedIn)
        fillUserData(answer["devices"]);
    return codeOf(answer);
}

int Agent::logout()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loggedIn = false;
    if (!m_socket.valid())
        return kUnreachable;
    Json::Value message;
    message["op"] = "logout";
    int code = codeOf(request(message));
    m_socket.close();
    return code;
}

DeviceHandle* Agent::open(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value message;
    message["op"] = "open";
    message["id"] = id;
    if (!m_loggedIn || codeOf(request(message)) != 0)
        return nullptr;
    m_handles.push_back(std::make_unique<DeviceHandle>(DeviceHandle { id, true }));
    return m_handles.back().get();
}

DeviceHandle* Agent::find(void* handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& h : m_handles)
        if (h.get() == handle)
            return h.get();
    return nullptr;
}

int Agent::readText(DeviceHandle& device, int code, std::string* text)
{
    Json::Value message;
    message["op"] = "exec";
    message["id"] = device.id;
    message["code"] = code;
    Json::Value answer = request(message);
    *text = answer["text"].isString() ? answer["text"].asString() : "";
    return codeOf(answer);
}

int copyText(const std::string& text, void* output)
{
    auto* out = static_cast<KcTextOut*>(output);
    if (!out || !out->buffer || out->size <= 0)
        return kFailed;
    size_t n = std::min(text.size(), static_cast<size_t>(out->size - 1));
    std::memcpy(out->buffer, text.data(), n);
    out->buffer[n] = '\0';
    return 0;
}

int Agent::exec(DeviceHandle& device, int code, void* input, void* output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    switch (code) {
    case 1:
    case 7:
    case 17: {
        int result = readText(device, code, &text);
        if (result == 0 && output)
            *static_cast<int*>(output) = static_cast<int>(text.size());
        return output ? result : kFailed;
    }
    case 2:
    case 8:
    case 18: {
        int result = readText(device, code, &text);
        return result == 0 ? copyText(text, output) : result;
    }
    case 4: {
        auto* in = static_cast<const KcTextIn*>(input);
        if (!in || !in->text || in->size <= 0)
            return kFailed;
        Json::Value message;
        message["op"] = "exec";
        message["id"] = device.id;
        message["code"] = code;
        message["text"] = std::string(in->text, strnlen(in->text, static_cast<size_t>(in->size)));
        return codeOf(request(message));
    }
    case 23: return input ? upgrade(device, *static_cast<const KcUpgradeIn*>(input)) : kFailed;
    default: return kFailed;
    }
}

std::string hexOf(const uint8_t* data, size_t len)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(len * 2, '0');
    for (size_t i = 0; i < len; ++i) {
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 15];
    }
    return text;
}

// The image goes in pieces; after each one the caller's progress function may
// ask to stop, which aborts the upgrade.
int Agent::upgrade(DeviceHandle& device, const KcUpgradeIn& in)
{
    if (!in.image || in.length <= 0)
        return kFailed;
    Json::Value message;
    message["id"] = device.id;
    message["op"] = "upgrade";
    message["size"] = in.length;
    int code = codeOf(request(message));
    const auto* image = static_cast<const uint8_t*>(in.image);
    auto length = static_cast<size_t>(in.length);
    message.removeMember("size");
    for (size_t at = 0, index = 0; code == 0 && at < length; ++index) {
        size_t n = std::min(kImagePiece, length - at);
        message["op"] = "upgrade-data";
        message["index"] = Json::UInt64(index);
        message["hex"] = hexOf(image + at, n);
        code = codeOf(request(message));
        at += n;
        if (code == 0 && in.progress && in.progress(in.context, static_cast<float>(at * 100.0 / length)) == 0) {
            Json::Value abort;
            abort["op"] = "upgrade-abort";
            abort["id"] = device.id;
            request(abort);
            return kFailed;
        }
    }
    message.removeMember("hex");
    message.removeMember("index");
    message["op"] = "upgrade-end";
    return code == 0 ? codeOf(request(message)) : code;
}

} // namespace

KC_EXPORT int KC_SetServerInfo(const char* host, int port, const char*, int)
{
    agent().setServer(host, port);
    return 0;
}

KC_EXPORT int KC_ConnectServer(const char* user, const char* password)
{
    return agent().login(user, password);
}

KC_EXPORT int KC_DisconnectServer()
{
    return agent().logout();
}

KC_EXPORT int KC_IsServerConnected()
{
    return agent().connected() ? 1 : 0;
}

KC_EXPORT void* KC_GetUserData()
{
    return agent().userData();
}

KC_EXPORT int KC_CloudAddDevice()
{
    return kFailed;
}

KC_EXPORT void* KC_OpenDevice(int, uint32_t id, int)
{
    return agent().open(id);
}

KC_EXPORT int KC_CloseDevice(void* handle)
{
    DeviceHandle* device = agent().find(handle);
    if (!device || !device->open)
        return 0;
    device->open = false;
    return 1;
}

KC_EXPORT int KC_IsDeviceOpened(void* handle)
{
    DeviceHandle* device = agent().find(handle);
    return device && device->open ? 1 : 0;
}

KC_EXPORT int KC_IsDeviceOnLine(void* handle)
{
    return agent().find(handle) ? 1 : 0;
}

KC_EXPORT int KC_DeviceCtrl()
{
    return kFailed;
}

KC_EXPORT int KC_ExecCmd(void* handle, int code, void* input, void* output)
{
    DeviceHandle* device = agent().find(handle);
    if (!device || !device->open)
        return 3;
    return agent().exec(*device, code, input, output);
}
