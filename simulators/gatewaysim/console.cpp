/*
 * Reads operator commands from standard input through the simulator's event loop. readInput
 * gathers bytes into lines and hands each line to execute. execute parses a command word and its
 * argument, then acts on the simulator's devices, faults or run state. Each non-empty answer is
 * written as one line through the logger.
 */
#include "console.h"

#include "hex.h"
#include "simulator.h"

#include <json/json.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace gatewaysim {

namespace {

// Longest unterminated command kept; longer pending input is thrown away with an error line.
constexpr size_t kMaxCommand = 4096;

std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

} // namespace

// Only remove the watch that watch actually added and readInput has not already dropped.
Console::~Console()
{
    if (m_watching)
        m_sim.loop().remove(STDIN_FILENO);
}

void Console::watch()
{
    // Plain files and closed input cannot be watched; the simulator then just runs.
    m_watching = m_sim.loop().add(STDIN_FILENO, EPOLLIN, [this](uint32_t) { readInput(); });
}

void Console::readInput()
{
    // One read per wake-up: standard input stays blocking, as the terminal or
    // pipe it shares with other programs expects.
    char buffer[4096];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
    // An interrupted read is retried on the next wake-up; the descriptor is still readable.
    if (n < 0 && errno == EINTR)
        return;
    // End of input or a read error stops watching, so the loop is not woken again by a closed
    // descriptor.
    if (n <= 0) {
        m_sim.loop().remove(STDIN_FILENO);
        m_watching = false;
        return;
    }
    m_pending.append(buffer, static_cast<size_t>(n));
    size_t nl;
    // Several commands may arrive in one read; each complete line is run in order. A trailing
    // partial line waits in m_pending for the next read.
    while ((nl = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        std::string answer = execute(line);
        if (!answer.empty())
            m_sim.logger().line(answer);
    }
    // Checked after the complete lines are taken out, so only an unterminated remainder counts
    // against the limit.
    if (m_pending.size() > kMaxCommand) {
        m_pending.clear();
        m_sim.logger().line("error command too long");
    }
}

std::string Console::execute(const std::string& rawLine)
{
    std::string line = rawLine;
    // Trailing CR, spaces and tabs are cut, so CRLF input and stray blanks still match the command
    // names.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    // A blank line gives an empty answer, which readInput does not log.
    if (command.empty())
        return "";
    if (command == "quit") {
        m_sim.quit();
        return "ok";
    }
    if (command == "state") {
        DeviceHost* device = m_sim.findDevice(argument);
        if (!device)
            return "error unknown device " + argument;
        return "state " + argument + " " + compactJson(device->gateway.state());
    }
    if (command == "submit")
        return submitted(argument);
    if (command == "fault") {
        if (argument == "none") {
            m_sim.faults().clear();
            return "ok";
        }
        std::string error;
        auto fault = parseFault(argument, &error);
        if (!fault)
            return "error " + error;
        m_sim.faults().add(*fault);
        return "ok";
    }
    return "error unknown command " + command + " (state <ip>, submit <ip> [k], fault <FAULT>, fault none, quit)";
}

// "submit <ip> [k]": the k-th (default: the last) configuration document the
// device received, byte for byte, as hex.
std::string Console::submitted(const std::string& argument)
{
    size_t space = argument.find(' ');
    std::string ip = argument.substr(0, space);
    std::string number = space == std::string::npos ? "" : argument.substr(space + 1);
    DeviceHost* device = m_sim.findDevice(ip);
    const JsonDevice* json = device ? device->gateway.json() : nullptr;
    if (!json)
        return "error " + ip + " is not a simulated CAN FD gateway";
    size_t k = json->submitCount();
    if (!number.empty()) {
        // Allowing at most nine digits keeps std::stoul in range, so it cannot throw. Any other
        // text becomes 0 and is looked up like any number.
        bool digits = number.size() <= 9 && number.find_first_not_of("0123456789") == std::string::npos;
        k = digits ? std::stoul(number) : 0;
    }
    const std::vector<uint8_t>* bytes = json->submitted(k);
    if (!bytes)
        return "error " + ip + " has no submitted document " + (number.empty() ? std::string("yet") : number);
    return "submit " + ip + " " + std::to_string(k) + " " + toHex(*bytes, false);
}

} // namespace gatewaysim
