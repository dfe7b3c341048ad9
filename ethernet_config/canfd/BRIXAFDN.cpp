/*
 * Two- and four-channel CAN FD gateways on the JSON configuration device. BRIXAFDN::ExecCmd
 * handles command 100 and commands 2 to 5 and passes the rest to JsonConfigDevice. BRIXAFDN_400V
 * sends every command from 100 up through a table of sub-codes of device command 64, and the rest
 * to BRIXAFDN. Command 2 fetches the device log into m_deviceLog and command 3 copies it out, so 3
 * returns what the last 2 fetched. Command 5 reads the data document and takes a cloud state from
 * it through the virtual cloudState.
 */
#include "canfd/BRIXAFDN.h"

#include "api/Logger.h"
#include "api/ResultCode.h"
#include "canfd/FamilyMaps.h"
#include "json/Md5.h"
#include "json/SecretMask.h"

#include <algorithm>
#include <cstring>

namespace lansetup {

namespace {

constexpr uint8_t kServiceCommand = 64;
constexpr size_t kMaxServiceText = 1023;

// What a service command of the 4-channel gateway sends and gives back.
enum class Payload { None, Text };
enum class Answer { None, Byte, Text };

// Links an ExecCmd number to its sub-code of command 64, to whether data holds text to send, and
// to what the reply gives back.
struct ServiceCommand {
    int command;
    uint8_t sub;
    Payload payload;
    Answer answer;
};

const ServiceCommand kServiceCommands[] = {
    { 100, 4, Payload::None, Answer::None },
    { 103, 0, Payload::Text, Answer::None },
    { 104, 1, Payload::Text, Answer::None },
    { 105, 2, Payload::None, Answer::None },
    { 106, 3, Payload::None, Answer::Byte },
    { 107, 7, Payload::None, Answer::None },
    { 108, 8, Payload::None, Answer::Byte },
    { 109, 5, Payload::None, Answer::None },
    { 110, 6, Payload::None, Answer::Byte },
    { 111, 12, Payload::None, Answer::None },
    { 112, 13, Payload::None, Answer::Byte },
    { 113, 9, Payload::Text, Answer::None },
    { 114, 11, Payload::None, Answer::None },
    { 115, 10, Payload::None, Answer::Text },
};

// Copies at most `capacity` characters; the terminator only when there is room.
void copyBounded(const std::string& text, char* buffer, size_t capacity)
{
    size_t count = std::min(text.size(), capacity);
    std::memcpy(buffer, text.data(), count);
    if (count < capacity)
        buffer[count] = '\0';
}

// Reads reply bytes as text up to the first NUL or the end of the data, so a reply without a
// terminator still gives a bounded string.
std::string dataText(const JsonPackage& package)
{
    const char* text = reinterpret_cast<const char*>(package.data.data());
    return std::string(text, strnlen(text, package.data.size()));
}

} // namespace

BRIXAFDN::BRIXAFDN(uint8_t typeCode)
    : JsonConfigDevice(typeCode, kLeadByte, brixafdnMap(), CanClock::Mhz40, "BRIXAFDN::ResolveExtraProperty")
{
}

bool BRIXAFDN::ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3)
{
    clearStop();
    // A non-null data switches on (sub 1) and a null one switches off (sub 0). The 4-channel class
    // never reaches this, because it takes 100 through its own table.
    if (command == 100)
        return singleCommand(kServiceCommand, data ? 1 : 0, nullptr);
    if (command >= 2 && command <= 5)
        return logAndDataCommand(command, data);
    return JsonConfigDevice::ExecCmd(command, data, data2, arg1, arg2, arg3);
}

bool BRIXAFDN::logAndDataCommand(int command, void* data)
{
    switch (command) {
    case 2: {
        std::vector<JsonPackage> packages;
        if (!receiveTransfer(4, 1, packages))
            return false;
        // The log is rebuilt from all transfer packages before data is checked, so even a call
        // with null data refreshes what command 3 copies.
        m_deviceLog.clear();
        for (const auto& package : packages)
            m_deviceLog += dataText(package);
        // The reported size counts a terminator: a 10-character log gives 11, which lets command 3
        // copy all of it followed by a NUL.
        if (!data)
            return fail(kBadParameter);
        *static_cast<int*>(data) = static_cast<int>(m_deviceLog.size() + 1);
        return true;
    }
    case 3: {
        auto* target = static_cast<NX_LogBuffer*>(data);
        // A negative capacity is rejected; zero passes and copies nothing.
        if (!target || !target->buffer || target->capacity < 0)
            return fail(kBadParameter);
        copyBounded(m_deviceLog, target->buffer, static_cast<size_t>(target->capacity));
        return true;
    }
    case 4:
        if (!data)
            return fail(kBadParameter);
        // The password goes out as the digest passwordDigest makes of it, as sub 2 of command 4.
        return singleCommand(4, 2, passwordDigest(static_cast<const char*>(data)).c_str());
    default:
        if (!data)
            return fail(kBadParameter);
        return queryDeviceData(static_cast<int*>(data));
    }
}

bool BRIXAFDN::queryDeviceData(int* state)
{
    std::vector<JsonPackage> packages;
    std::string text;
    if (!receiveTransfer(8, 0, packages) || !joinDocument(packages, "BRIXAFDN::QueryDevData", text))
        return false;
    Logger::info("Get Data: %s \n", maskJsonSecrets(text).c_str());
    Json::Value root;
    std::string error;
    if (!parseJsonObject(text.data(), text.size(), root, error)) {
        Logger::info("%s: failed to parse json text! %s \n", dataOwner(), error.c_str());
        return fail(kParseError);
    }
    // cloudState is virtual, so the 4-channel class reads a different member from the same
    // document.
    if (!cloudState(root, *state))
        return fail(kParseError);
    return true;
}

bool BRIXAFDN::cloudState(const Json::Value& root, int& state) const
{
    if (integerMember(root, "CloudStat", state))
        return true;
    Logger::info("%s: exception occurred, %s ! \n", dataOwner(), "CloudStat is not an integer");
    return false;
}

BRIXAFDN_400V::BRIXAFDN_400V(uint8_t typeCode)
    : BRIXAFDN(typeCode)
{
    setMap(brixafdn400vMap());
}

bool BRIXAFDN_400V::preLoad()
{
    return loadDocument(1, 1, "load base info");
}

bool BRIXAFDN_400V::cloudState(const Json::Value& root, int& state) const
{
    static const std::string kCloud = "Cloud";
    const Json::Value* cloud = root.find(kCloud.data(), kCloud.data() + kCloud.size());
    if (!cloud || !cloud->isObject()) {
        Logger::info("%s: no Cloud object! \n", dataOwner());
        return false;
    }
    if (integerMember(*cloud, "Connected", state))
        return true;
    Logger::info("%s: exception occurred, %s ! \n", dataOwner(), "Connected is not an integer");
    return false;
}

bool BRIXAFDN_400V::Upgrade(
    const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue)
{
    clearStop();
    if (!link())
        return fail(kNotConnected);
    if (!password)
        return fail(kPasswordWrong);
    // The password digest command goes out before any image frame is built, so a rejected password
    // stops the upgrade before image data is sent.
    if (!checkImage(image, length) || !digestCommand(7, 0, password))
        return false;
    auto frames = imageFrames(image, length);
    if (frames.empty())
        return fail(kInternalError);
    Logger::info("Device upgrade ...");
    return sendImage(frames, progress, userValue);
}

bool BRIXAFDN_400V::ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3)
{
    clearStop();
    // Every command from 100 up goes to the service table, including 100 itself, which here means
    // sub 4 rather than BRIXAFDN's on/off switch.
    if (command >= 100)
        return serviceCommand(command, data, data2);
    return BRIXAFDN::ExecCmd(command, data, data2, arg1, arg2, arg3);
}

bool BRIXAFDN_400V::serviceCommand(int command, void* data, void* data2)
{
    auto entry = std::find_if(std::begin(kServiceCommands), std::end(kServiceCommands),
        [&](const ServiceCommand& c) { return c.command == command; });
    if (entry == std::end(kServiceCommands))
        return fail(kNotSupported);
    const char* text = nullptr;
    if (entry->payload == Payload::Text) {
        text = static_cast<const char*>(data);
        if (!text || strnlen(text, kMaxServiceText + 1) > kMaxServiceText)
            return fail(kBadParameter);
    }
    // For Text answers, data2 carries the buffer capacity as an integer, not as a pointer; Byte
    // answers write an int through data.
    intptr_t capacity = reinterpret_cast<intptr_t>(data2);
    if ((entry->answer == Answer::Byte && !data) || (entry->answer == Answer::Text && (!data || capacity <= 0)))
        return fail(kBadParameter);
    JsonPackage reply;
    if (!singleCommand(kServiceCommand, entry->sub, text, &reply))
        return false;
    if (entry->answer == Answer::Byte) {
        // A Byte answer must be exactly one byte; longer or empty replies fail with kParseError.
        if (reply.data.size() != 1)
            return fail(kParseError);
        *static_cast<int*>(data) = reply.data[0];
    } else if (entry->answer == Answer::Text) {
        // A capacity equal to the text length leaves no terminator, because copyBounded adds one
        // only when there is room.
        copyBounded(dataText(reply), static_cast<char*>(data), static_cast<size_t>(capacity));
    }
    return true;
}

} // namespace lansetup
