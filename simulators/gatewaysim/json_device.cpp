/*
 * Plays the gateway side of the JSON configuration protocol. handle looks the command up and
 * checks the broadcast mark, then run dispatches it. sendDocument pages a document out, and
 * receive, startIncoming and completeIncoming gather a submit or firmware image for applySubmit or
 * takeImage. passwordCommand checks the digest, and serviceCommand takes the rest. Document,
 * digest, log, arming and both transfers persist between calls, so requests must arrive in the
 * client's order; the cloud methods reach the same documents and checks without packages.
 */
#include "json_device.h"

#include "digest.h"
#include "hex.h"
#include "json_submit.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>

namespace gatewaysim {

namespace {

using Op = JsonDevice::Op;

// 1024 packages of kJsonMaxData bytes each.
constexpr uint16_t kMaxSubmitPackages = 1024; // 1 MB of document
constexpr uint16_t kMaxImagePackages = 32768; // 32 MB of firmware

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    // An empty indentation writes the document on one line.
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

const char* opName(Op op)
{
    switch (op) {
    case Op::SendConfig: return "configuration document";
    case Op::SendBase: return "base information document";
    case Op::SendLog: return "device log";
    case Op::SendDeviceData: return "device data";
    case Op::Submit: return "submit";
    case Op::Image: return "firmware image";
    default: return "command";
    }
}

} // namespace

// m_settings is declared, and so initialised, first, so the later members read the moved-in
// settings rather than the moved-from argument; reordering the members would break this.
JsonDevice::JsonDevice(Settings settings)
    : m_settings(std::move(settings))
    , m_digest(md5Hex(m_settings.password))
    , m_password(m_settings.password)
    , m_log(deviceLogText(m_settings.identity))
{
}

JsonDevice::Outcome JsonDevice::handle(const JsonFrame& request)
{
    auto op = findOp(request.command, request.sub);
    // An unknown command is refused before the broadcast mark is looked at.
    if (!op) {
        Outcome outcome;
        outcome.reply = answerTo(request, 1);
        outcome.problem = "command " + std::to_string(request.command) + "/" + std::to_string(request.sub)
            + " is not one this family takes";
        return outcome;
    }
    if (request.result != 0x00 && request.result != 0xFF) {
        Outcome outcome;
        outcome.problem = "request with broadcast mark " + std::to_string(request.result) + " (00 or FF expected)";
        outcome.reply = answerTo(request, 1);
        return outcome;
    }
    return run(*op, request);
}

JsonDevice::Outcome JsonDevice::run(Op op, const JsonFrame& request)
{
    switch (op) {
    case Op::SendConfig:
    case Op::SendBase:
    case Op::SendLog:
    case Op::SendDeviceData: return sendDocument(request, op);
    case Op::Submit:
    case Op::Image: return receive(request, op);
    case Op::Announce:
    case Op::PasswordCheck:
    case Op::ClearLog:
    case Op::Restart:
    case Op::FactoryReset: return passwordCommand(request, op);
    default: return serviceCommand(request, op);
    }
}

Json::Value& JsonDevice::document()
{
    // Built once from the family and the patch, then changed in place by submits until a factory
    // reset drops it.
    if (!m_document) {
        m_document = configDocument(*m_settings.family, m_settings.identity);
        mergeDocument(*m_document, m_settings.documentPatch);
    }
    return *m_document;
}

std::string JsonDevice::documentText(Op op)
{
    switch (op) {
    case Op::SendConfig: return compact(document());
    case Op::SendLog: return m_log;
    case Op::SendDeviceData: return compact(deviceDataDocument(*m_settings.family, m_settings.identity));
    // Only SendBase reaches here; the base document is rebuilt on each call, so submits never
    // change it.
    default: {
        Json::Value base = baseDocument(*m_settings.family, m_settings.identity);
        mergeDocument(base, m_settings.basePatch);
        return compact(base);
    }
    }
}

// Package k answers the request carrying index k; the request after the last
// package (the client's final acknowledgement) gets an empty closing answer.
JsonDevice::Outcome JsonDevice::sendDocument(const JsonFrame& request, Op op)
{
    Outcome outcome;
    // An index 0, or a request of another command, sub or session, starts a new transfer and
    // snapshots the text. Later packages then page through that same text even if a submit changes
    // the document meanwhile.
    if (request.index == 0 || !m_out.active || m_out.command != request.command || m_out.sub != request.sub
        || m_out.session != request.session) {
        m_out = { true, request.command, request.sub, request.session, documentText(op) };
    }
    // At least one package even for an empty text; e.g. 2500 bytes gives 3 packages of 1024, 1024
    // and 452 bytes.
    size_t count = std::max<size_t>(1, (m_out.text.size() + kJsonMaxData - 1) / kJsonMaxData);
    JsonFrame reply = answerTo(request, 0);
    reply.total = static_cast<uint16_t>(count);
    // The end flag is 1 on the last data package and on anything after it: for 3 packages, indices
    // 2 and 3.
    reply.end = static_cast<size_t>(request.index) + 1 >= count ? 1 : 0;
    // Anything past the closing request is refused with result 1.
    if (request.index > count) {
        outcome.problem = std::string(opName(op)) + ": package " + std::to_string(request.index) + " asked, there are "
            + std::to_string(count);
        reply.result = 1;
    } else if (request.index < count) {
        size_t from = request.index * kJsonMaxData;
        size_t len = std::min(kJsonMaxData, m_out.text.size() - std::min(from, m_out.text.size()));
        reply.data.assign(
            m_out.text.begin() + static_cast<long>(from), m_out.text.begin() + static_cast<long>(from + len));
    } else {
        outcome.note = std::string(opName(op)) + " sent in " + std::to_string(count) + " packages ("
            + std::to_string(m_out.text.size()) + " bytes)";
    }
    outcome.reply = reply;
    return outcome;
}

JsonDevice::Outcome JsonDevice::receive(const JsonFrame& request, Op op)
{
    // A finished transfer restarted at index 0 counts as a new one, even with the same session.
    bool sameTransfer = m_in.active && m_in.command == request.command && m_in.sub == request.sub
        && m_in.session == request.session && !(m_in.complete && request.index == 0);
    if (!sameTransfer)
        return startIncoming(request, op);
    Outcome outcome;
    // A repeat of the last package taken, including the closing one after completion, is answered
    // with the same result and changes nothing.
    if (request.index + 1 == m_in.next) {
        outcome.note
            = std::string(opName(op)) + ": package " + std::to_string(request.index) + " again, answered again";
        outcome.reply = answerTo(request, m_in.lastResult);
        return outcome;
    }
    std::string problem;
    // Checks run in order: same total, then the next index in sequence. Data packages then need
    // end flag 0, some data, and exactly 1024 bytes unless last; the closing package at index
    // total must carry end flag 1 and no data.
    if (request.total != m_in.total)
        problem = "total " + std::to_string(request.total) + " in a transfer of " + std::to_string(m_in.total);
    else if (request.index != m_in.next || m_in.complete)
        problem
            = "package index error, expected " + std::to_string(m_in.next) + ", got " + std::to_string(request.index);
    else if (request.index < m_in.total) {
        bool last = request.index + 1 == m_in.total;
        size_t n = request.data.size();
        if (request.end != 0 || n == 0 || (!last && n != kJsonMaxData))
            problem = "package " + std::to_string(request.index) + " of " + std::to_string(m_in.total) + " carries "
                + std::to_string(n) + " bytes with end flag " + std::to_string(request.end);
    } else if (request.end != 1 || !request.data.empty()) {
        problem = "closing package with end flag " + std::to_string(request.end) + " and "
            + std::to_string(request.data.size()) + " bytes";
    }
    // Any breach drops the transfer, so the client must start again at index 0.
    if (!problem.empty()) {
        m_in.active = false;
        outcome.problem = std::string(opName(op)) + ": " + problem;
        outcome.reply = answerTo(request, 1);
        return outcome;
    }
    if (request.index == m_in.total)
        return completeIncoming(request, op);
    m_in.data.insert(m_in.data.end(), request.data.begin(), request.data.end());
    // next moves only once a package is taken, which is what makes the repeat test above work.
    m_in.next = static_cast<uint16_t>(request.index + 1);
    m_in.lastResult = 0;
    outcome.reply = answerTo(request, 0);
    return outcome;
}

JsonDevice::Outcome JsonDevice::startIncoming(const JsonFrame& request, Op op)
{
    Outcome outcome;
    // Each op bounds its own transfer; e.g. a submit of 1025 packages is refused before any data
    // is kept, and on refusal m_in is left as it was.
    uint16_t limit = op == Op::Submit ? kMaxSubmitPackages : kMaxImagePackages;
    std::string problem;
    if (request.index != 0)
        problem = "package " + std::to_string(request.index) + " of session " + std::to_string(request.session)
            + " without a transfer";
    else if (request.total == 0 || request.total > limit)
        problem = "transfer of " + std::to_string(request.total) + " packages refused";
    else if (op == Op::Image && !m_armed)
        problem = "no upgrade was announced with the right password";
    if (!problem.empty()) {
        outcome.problem = std::string(opName(op)) + ": " + problem;
        outcome.reply = answerTo(request, 1);
        return outcome;
    }
    // Starting at next 0 and recursing into receive lets package 0 go through the same size and
    // end-flag checks as the rest.
    m_in = { true, false, request.command, request.sub, request.session, request.total, 0, 0, {} };
    return receive(request, op);
}

JsonDevice::Outcome JsonDevice::completeIncoming(const JsonFrame& request, Op op)
{
    Outcome outcome;
    m_in.complete = true;
    // next is set past the closing index, so a repeated closing package hits the repeat branch in
    // receive and gets lastResult again.
    m_in.next = static_cast<uint16_t>(request.index + 1);
    if (op == Op::Submit)
        m_in.lastResult = applySubmit(m_in.data, &outcome.problem, &outcome.note);
    else
        m_in.lastResult = takeImage(m_in.data, outcome);
    m_in.data.clear();
    outcome.reply = answerTo(request, m_in.lastResult);
    return outcome;
}

uint8_t JsonDevice::applySubmit(const std::vector<uint8_t>& bytes, std::string* problem, std::string* note)
{
    // Every submit is kept and counted, even a refused one; m_submitCount counts all, while
    // m_submits holds only the latest kKeptSubmits.
    m_submits.push_back(bytes);
    if (m_submits.size() > kKeptSubmits)
        m_submits.pop_front();
    ++m_submitCount;
    SubmitCheck check = checkSubmit(bytes, document(), m_digest);
    // The unknown paths of the latest submit replace the earlier ones whether it is taken or not.
    m_unknownPaths = check.unknownPaths;
    if (check.result != 0) {
        *problem = "submit " + std::to_string(m_submitCount) + " refused: " + check.problem;
        return check.result;
    }
    // Changes are applied only when the whole check passed, so a refused submit leaves the
    // document as it was.
    for (const auto& [path, value] : check.changes)
        setPath(document(), path, value);
    if (check.newDigest) {
        m_digest = *check.newDigest;
        // Once the password is changed only its digest is known, so the plain text is dropped and
        // the state shows null.
        m_password.reset();
    }
    *note = "submit " + std::to_string(m_submitCount) + " taken: " + std::to_string(check.changes.size()) + " values"
        + (check.newDigest ? ", new password" : "")
        + (check.unknownPaths.empty() ? "" : ", " + std::to_string(check.unknownPaths.size()) + " unknown paths");
    return 0;
}

uint8_t JsonDevice::takeImage(const std::vector<uint8_t>& image, Outcome& outcome)
{
    // Disarming before the check means one announce allows one image attempt, whether the image is
    // taken or refused.
    m_armed = false;
    std::string why = checkImage(image, m_settings.family->type);
    if (!why.empty()) {
        outcome.problem = "firmware image of " + std::to_string(image.size()) + " bytes refused: " + why;
        return 1;
    }
    Upload upload;
    upload.size = image.size();
    upload.hash = fnv1a64(image.data(), image.size(), kFnvOffset);
    upload.head.assign(image.begin(), image.begin() + static_cast<long>(std::min<size_t>(image.size(), 64)));
    outcome.upload = upload;
    outcome.note = "firmware image of " + std::to_string(image.size()) + " bytes taken";
    return 0;
}

std::string JsonDevice::cloudDocument(Document which)
{
    switch (which) {
    case Document::Config: return documentText(Op::SendConfig);
    case Document::Log: return documentText(Op::SendLog);
    case Document::ReadOnly: break;
    }
    // Every cloud model answers with the base information the 4-channel family loads first.
    Json::Value base = baseDocument(*m_settings.family, m_settings.identity, true);
    mergeDocument(base, m_settings.basePatch);
    return compact(base);
}

std::optional<JsonDevice::Upload> JsonDevice::cloudImage(const std::vector<uint8_t>& image, std::string* problem)
{
    Outcome outcome;
    // takeImage disarms the device; saving and restoring m_armed keeps a cloud upload, which needs
    // no announce, from spending an upgrade announced over the JSON protocol.
    bool armed = m_armed;
    takeImage(image, outcome);
    m_armed = armed;
    *problem = outcome.problem;
    return outcome.upload;
}

JsonDevice::Outcome JsonDevice::passwordCommand(const JsonFrame& request, Op op)
{
    Outcome outcome;
    std::string digest;
    // The digest must arrive as a 32-character NUL-terminated text and is compared as it stands,
    // so letter case must match m_digest.
    if (!readText(request.data, &digest) || digest.size() != 32) {
        outcome.problem = "command " + std::to_string(request.command) + "/" + std::to_string(request.sub)
            + ": a password digest and its NUL expected, got " + std::to_string(request.data.size()) + " bytes";
        outcome.reply = answerTo(request, 1);
        return outcome;
    }
    if (digest != m_digest) {
        outcome.problem
            = "command " + std::to_string(request.command) + "/" + std::to_string(request.sub) + ": wrong password";
        // A wrong password answers result 4; other refusals answer result 1.
        outcome.reply = answerTo(request, 4);
        return outcome;
    }
    switch (op) {
    case Op::Announce:
    case Op::PasswordCheck: m_armed = true; break;
    case Op::ClearLog: m_log.clear(); break;
    // A restart also ends any outgoing document transfer, so the next request starts a fresh one.
    case Op::Restart:
        ++m_restarts;
        m_armed = false;
        m_out.active = false;
        break;
    // Only FactoryReset reaches the default, as run sends no other op here.
    default: factoryReset(); break;
    }
    outcome.reply = answerTo(request, 0);
    return outcome;
}

void JsonDevice::factoryReset()
{
    ++m_factoryResets;
    // Dropping the document makes document() rebuild it from the family and patch; incoming
    // transfers, kept submits and the command log are left as they were.
    m_document.reset();
    m_digest = md5Hex(m_settings.password);
    m_password = m_settings.password;
    m_log = deviceLogText(m_settings.identity);
    m_armed = false;
    m_out.active = false;
}

const std::vector<uint8_t>* JsonDevice::submitted(size_t k) const
{
    // Kept submits are numbered from first on; e.g. after 20 submits with 16 kept, first is 5 and
    // k = 5..20 maps to slots 0..15. With no submits, first is 1 and no k passes.
    size_t first = m_submitCount - m_submits.size() + 1;
    if (k < first || k > m_submitCount)
        return nullptr;
    return &m_submits[k - first];
}

void JsonDevice::addState(Json::Value& s) const
{
    s["password"] = m_password ? Json::Value(*m_password) : Json::Value(Json::nullValue);
    s["passwordDigest"] = m_digest;
    if (m_document) {
        s["document"] = *m_document;
    } else {
        // A document not yet made is built here without caching, since the method is const.
        s["document"] = configDocument(*m_settings.family, m_settings.identity);
        mergeDocument(s["document"], m_settings.documentPatch);
    }
    s["deviceLog"] = m_log;
    s["submits"] = Json::UInt64(m_submitCount);
    s["unknownPaths"] = Json::arrayValue;
    for (const auto& path : m_unknownPaths)
        s["unknownPaths"].append(path);
    s["restarts"] = m_restarts;
    s["factoryResets"] = m_factoryResets;
    s["commands"] = Json::arrayValue;
    for (const auto& c : m_commands)
        s["commands"].append(c);
    s["blueMaster"] = m_blueMaster;
}

} // namespace gatewaysim
