/*
 * Serves the simulated cloud agent's protocol one request line at a time, against the CloudSession
 * of the connection the line came on. handle parses the line and answers login and logout itself.
 * Every other op needs a logged-in session and goes to deviceRequest. deviceRequest finds the
 * device by cloud id and consults the simulator's faults, which may silence, delay or replace the
 * answer. It then passes the request to exec for documents and submissions, or to upgrade for the
 * image transfer that builds up in the session. Each answer is one compact JSON object without its
 * newline.
 */
#include "cloud_service.h"

#include "hex.h"
#include "simulator.h"

#include <json/json.h>

#include <sstream>

namespace gatewaysim {

namespace {

// Largest image an "upgrade" may announce: 32 << 20 = 33554432 bytes.
constexpr uint64_t kMaxImage = 32u << 20;

Json::Value codeOnly(int code)
{
    Json::Value answer;
    answer["code"] = code;
    return answer;
}

// No indentation gives a single line, which the line-based protocol needs.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// A request must be a JSON object with a text "op"; anything else gets code kFailed in handle.
bool parseLine(const std::string& line, Json::Value* request)
{
    Json::CharReaderBuilder builder;
    std::istringstream in(line);
    std::string errors;
    return Json::parseFromStream(builder, in, request, &errors) && request->isObject() && (*request)["op"].isString();
}

// One element of the login answer's "devices" array, whose names match what the agent's record
// filler reads. The cloud id is dereferenced, so only devices that have one may come here.
Json::Value deviceEntry(const DeviceHost& host)
{
    const DeviceConfig& c = host.gateway.config();
    Json::Value entry;
    entry["id"] = Json::UInt(*c.cloudId);
    entry["type"] = c.family->type;
    entry["model"] = c.cloudModel;
    entry["name"] = c.name;
    entry["ip"] = c.ip;
    entry["firmware"] = c.firmware;
    entry["cloudSerial"] = c.cloudSerial;
    entry["channels"] = c.family->channels;
    return entry;
}

} // namespace

CloudService::Answer CloudService::handle(const std::string& line, CloudSession& session)
{
    Json::Value request;
    if (!parseLine(line, &request)) {
        m_sim.logger().diag("cloud: a line that is not a request object");
        return { compact(codeOnly(kFailed)) };
    }
    std::string op = request["op"].asString();
    if (op == "login")
        return { compact(login(request, session)) };
    if (op == "logout") {
        // Resetting the whole session also drops any firmware image being received.
        session = {};
        return { compact(codeOnly(0)) };
    }
    // Every op below this point needs a successful login on this connection, else code
    // kLoginRefused (2).
    if (!session.loggedIn)
        return { compact(codeOnly(kLoginRefused)) };
    return deviceRequest(op, request, session);
}

Json::Value CloudService::login(const Json::Value& request, CloudSession& session)
{
    const CloudAccount& account = m_sim.cloudAccount();
    session.loggedIn = request["user"].isString() && request["password"].isString()
        && request["user"].asString() == account.user && request["password"].asString() == account.password;
    m_sim.logger().diag(std::string("cloud: login of ")
        + (request["user"].isString() ? request["user"].asString() : "?") + (session.loggedIn ? " taken" : " refused"));
    if (!session.loggedIn)
        return codeOnly(kLoginRefused);
    Json::Value answer = codeOnly(0);
    answer["devices"] = Json::arrayValue;
    for (const DeviceHost* host : m_sim.cloudDevices())
        answer["devices"].append(deviceEntry(*host));
    return answer;
}

CloudService::Answer CloudService::deviceRequest(
    const std::string& op, const Json::Value& request, CloudSession& session)
{
    // A missing or non-unsigned "id" is treated like an unknown device: code kNoDevice (3).
    DeviceHost* device = request["id"].isUInt() ? m_sim.findCloudDevice(request["id"].asUInt()) : nullptr;
    if (!device)
        return { compact(codeOnly(kNoDevice)) };
    // Without a numeric "code", upgrade ops count as command 23 and all others as 0. For example,
    // "upgrade-data" gets 23, and "open" gets 0.
    int code = request["code"].isInt() ? request["code"].asInt() : (op.rfind("upgrade", 0) == 0 ? 23 : 0);
    // Faults see the command code as the request's command, a firmware piece number as its index.
    JsonFrame asked;
    // Only the low bits survive: command 279 reaches faults as 23, and a piece index above 65535
    // wraps.
    asked.command = static_cast<uint8_t>(code);
    asked.index = static_cast<uint16_t>(request["index"].isUInt() ? request["index"].asUInt() : 0);
    FaultTarget target { device->ip, FaultTarget::Channel::Cloud, &asked };
    // "open" is exempt from silence and from injected error codes, so a fault never stops a handle
    // from being opened. It still takes any delay.
    if (op != "open" && m_sim.faults().takeSilence(target)) {
        m_sim.logger().diag(device->ipText + ": cloud request dropped (silence)");
        // A silent answer carries no line; the agent then hits its own answer timeout.
        return { "", 0, true };
    }
    ReplyFault fault = m_sim.faults().takeReplyFaults(target);
    Json::Value answer;
    if (fault.cloudError && op != "open")
        answer = codeOnly(*fault.cloudError);
    else if (op == "open")
        answer = codeOnly(0);
    else if (op == "exec")
        answer = exec(*device, code, request);
    else
        answer = upgrade(*device, op, request, session);
    m_sim.logger().diag(device->ipText + ": cloud " + op + (op == "exec" ? " " + std::to_string(code) : "")
        + " answered " + std::to_string(answer["code"].asInt()));
    return { compact(answer), fault.delayMs };
}

// Codes 1 and 2, 7 and 8, and 17 and 18 give the same document. The agent keeps only its length
// for the odd code and copies the text for the even one.
Json::Value CloudService::exec(DeviceHost& device, int code, const Json::Value& request)
{
    Gateway& gateway = device.gateway;
    using Document = JsonDevice::Document;
    Json::Value answer = codeOnly(0);
    switch (code) {
    case 1:
    case 2: answer["text"] = gateway.cloudDocument(Document::Config); break;
    case 7:
    case 8: answer["text"] = gateway.cloudDocument(Document::Log); break;
    case 17:
    case 18: answer["text"] = gateway.cloudDocument(Document::ReadOnly); break;
    case 4: {
        std::string text = request["text"].isString() ? request["text"].asString() : "";
        std::string problem, note;
        int result = gateway.cloudSubmit(std::vector<uint8_t>(text.begin(), text.end()), &problem, &note);
        m_sim.logger().diag(device.ipText + ": cloud " + (problem.empty() ? note : problem));
        // Any nonzero result of the gateway is reported as kFailed; the reason only reaches the
        // log.
        answer = codeOnly(result == 0 ? 0 : kFailed);
        break;
    }
    default: answer = codeOnly(kFailed);
    }
    return answer;
}

Json::Value CloudService::upgrade(
    DeviceHost& device, const std::string& op, const Json::Value& request, CloudSession& session)
{
    uint32_t id = request["id"].asUInt();
    // Starting a transfer replaces any transfer already in this session, even one for another
    // device.
    if (op == "upgrade") {
        uint64_t size = request["size"].isUInt64() ? request["size"].asUInt64() : 0;
        if (size == 0 || size > kMaxImage)
            return codeOnly(kFailed);
        session.imageFor = id;
        session.imageSize = size;
        session.image.clear();
        return codeOnly(0);
    }
    // Every later step must name the device that began the transfer; a step without a begun
    // transfer also fails here.
    if (session.imageFor != id)
        return codeOnly(kFailed);
    if (op == "upgrade-abort") {
        m_sim.logger().diag(
            device.ipText + ": cloud upgrade aborted after " + std::to_string(session.image.size()) + " bytes");
        session.imageFor.reset();
        return codeOnly(0);
    }
    std::vector<uint8_t> piece;
    // Pieces are appended in arrival order; "index" is read only for the fault target. A piece
    // that is not hex, or that would pass the announced size, fails without ending the transfer.
    if (op == "upgrade-data" && request["hex"].isString() && parseHex(request["hex"].asString(), &piece)
        && session.image.size() + piece.size() <= session.imageSize) {
        session.image.insert(session.image.end(), piece.begin(), piece.end());
        return codeOnly(0);
    }
    // The end step succeeds only when exactly the announced number of bytes arrived. For example,
    // 150000 announced and 149999 received gives kFailed, and the session still holds the image.
    if (op != "upgrade-end" || session.image.size() != session.imageSize)
        return codeOnly(kFailed);
    session.imageFor.reset();
    std::string problem;
    bool taken = device.gateway.cloudImage(session.image, &problem);
    m_sim.logger().diag(device.ipText + ": cloud firmware image of " + std::to_string(session.image.size()) + " bytes "
        + (taken ? "taken" : "refused: " + problem));
    session.image.clear();
    // A gateway refusal is code kImageRefused (19), set apart from protocol failures (1).
    return codeOnly(taken ? 0 : kImageRefused);
}

} // namespace gatewaysim
