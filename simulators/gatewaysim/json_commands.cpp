/*
 * Maps a CAN FD gateway's command and sub-command to an Op through a per-family table, and carries
 * out the service commands, which log the request and sometimes answer a byte or a text.
 * JsonDevice::findOp picks the Op that handle then runs. serviceCommand checks any text the Op
 * needs, records the request in the kept command log and fills in the answer. answerTo and
 * readText are helpers the other handlers share.
 */
#include "json_device.h"

#include "hex.h"

#include <algorithm>

// The commands of each family and the ones that only record or answer a value.
namespace gatewaysim {

namespace {

using Op = JsonDevice::Op;

// No sub-command byte is negative, so -1 in a rule can only mean "any sub-command".
constexpr int kAnySub = -1;

struct CommandRule {
    int type;
    uint8_t command;
    int sub;
    Op op;
};

// The commands each family takes; anything else is answered with result 1.
const CommandRule kCommands[] = {
    { 96, 2, 1, Op::SendConfig },
    { 96, 2, 2, Op::Submit },
    { 96, 3, 0, Op::Image },
    { 96, 3, 1, Op::Announce },
    { 96, 4, 1, Op::SendLog },
    { 96, 4, 2, Op::ClearLog },
    { 96, 5, 0, Op::Restart },
    { 96, 6, 0, Op::FactoryReset },
    { 96, 8, 0, Op::SendDeviceData },
    { 96, 64, 0, Op::Record },
    { 96, 64, 1, Op::Record },
    { 106, 1, 1, Op::SendBase },
    { 106, 2, 1, Op::SendConfig },
    { 106, 2, 2, Op::Submit },
    { 106, 3, 0, Op::Image },
    { 106, 4, 1, Op::SendLog },
    { 106, 4, 2, Op::ClearLog },
    { 106, 5, 0, Op::Restart },
    { 106, 6, 0, Op::FactoryReset },
    { 106, 7, 0, Op::PasswordCheck },
    { 106, 8, 0, Op::SendDeviceData },
    { 106, 64, 0, Op::RecordText },
    { 106, 64, 1, Op::RecordText },
    { 106, 64, 9, Op::RecordText },
    { 106, 64, 3, Op::QueryByte },
    { 106, 64, 6, Op::QueryByte },
    { 106, 64, 8, Op::QueryByte },
    { 106, 64, 13, Op::QueryByte },
    { 106, 64, 10, Op::QueryText },
    { 106, 64, kAnySub, Op::Record }, // 2, 4, 5, 7, 11, 12
    { 100, 2, 1, Op::SendConfig },
    { 100, 2, 2, Op::Submit },
    { 100, 3, 0, Op::Image },
    { 100, 3, 1, Op::Announce },
    { 100, 5, 0, Op::Restart },
    { 100, 6, 0, Op::FactoryReset },
    { 100, 7, 0, Op::QueryByte },
    { 100, 7, 1, Op::Record },
    { 100, 7, 2, Op::Record },
    { 100, 8, 0, Op::ProductionTest },
    { 100, 8, 1, Op::ProductionTest },
    { 112, 2, 1, Op::SendConfig },
    { 112, 2, 2, Op::Submit },
    { 112, 3, 0, Op::Image },
    { 112, 3, 1, Op::Announce },
    { 112, 5, 0, Op::Restart },
    { 112, 6, 0, Op::FactoryReset },
    { 112, 7, 0, Op::BlueConnect },
    { 112, 8, 0, Op::BlueDisconnect },
};

bool printableText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// Data as shown in the command log: the text when it ends in its only NUL and is all printable
// ASCII, else spaced hex. For example, {41 42 00} becomes "AB", {01 02} becomes "01 02", and empty
// data gives an empty string.
std::string printable(const std::vector<uint8_t>& data)
{
    std::string text;
    return readText(data, &text) && printableText(text) ? text : toHex(data, true);
}

} // namespace

JsonFrame answerTo(const JsonFrame& request, uint8_t result)
{
    // The lead byte and MAC are copied as well.
    JsonFrame reply = request;
    reply.result = result;
    reply.data.clear();
    return reply;
}

bool readText(const std::vector<uint8_t>& data, std::string* text)
{
    // A single NUL reads as the empty text; a NUL inside the text fails the check below.
    if (data.empty() || data.back() != 0)
        return false;
    text->assign(data.begin(), data.end() - 1);
    return text->find('\0') == std::string::npos;
}

std::optional<Op> JsonDevice::findOp(uint8_t command, uint8_t sub) const
{
    // The first matching row wins, so a family's kAnySub row must follow its specific
    // sub-commands; for type 106 command 64 it catches every sub-command not listed above it.
    for (const auto& rule : kCommands)
        if (rule.type == m_settings.family->type && rule.command == command && (rule.sub == kAnySub || rule.sub == sub))
            return rule.op;
    return std::nullopt;
}

JsonDevice::Outcome JsonDevice::serviceCommand(const JsonFrame& request, Op op)
{
    Outcome outcome;
    outcome.reply = answerTo(request, 0);
    std::string text;
    bool hasText = readText(request.data, &text);
    // Refused requests are answered with result 1 and are not recorded.
    if ((op == Op::RecordText || op == Op::BlueConnect || op == Op::BlueDisconnect) && !hasText) {
        outcome.problem = "command " + std::to_string(request.command) + "/" + std::to_string(request.sub)
            + ": a text and its NUL expected";
        outcome.reply->result = 1;
        return outcome;
    }
    if (op == Op::ProductionTest && (!hasText || text.size() != 29 || !printableText(text))) {
        outcome.problem = "production test: 29 characters and a NUL expected";
        outcome.reply->result = 1;
        return outcome;
    }
    record(request);
    // Both answer the single byte 1; QueryText below answers the model and firmware joined by a
    // space, with no NUL.
    if (op == Op::QueryByte || op == Op::BlueConnect)
        outcome.reply->data = { 1 };
    if (op == Op::QueryText) {
        std::string status = m_settings.identity.model + " " + m_settings.identity.firmware;
        outcome.reply->data.assign(status.begin(), status.end());
    }
    // The text was checked above, so the stored master name never holds a NUL.
    if (op == Op::BlueConnect)
        m_blueMaster = text;
    if (op == Op::BlueDisconnect)
        m_blueMaster.clear();
    return outcome;
}

void JsonDevice::record(const JsonFrame& request)
{
    Json::Value entry;
    entry["command"] = request.command;
    entry["sub"] = request.sub;
    entry["data"] = printable(request.data);
    m_commands.push_back(entry);
    // Only the latest kKeptCommands entries stay; the oldest goes first.
    if (m_commands.size() > kKeptCommands)
        m_commands.pop_front();
}

} // namespace gatewaysim
