/*
 * Runs one control line: the first word picks the command and the rest of the line is its
 * argument. Host actions, the fault list and the responder's state, change and family commands are
 * reached from here. Replies are text lines, and any exception a command throws becomes an "error
 * ..." reply.
 */
#include "control.h"

#include "json_object.h"

namespace radiosim {

namespace {

// Limits and defaults: hangup lasts up to 600000 ms with 1000 by default; noise is up to 4096
// bytes with 8 by default; emit sends at most 4096 bytes.
constexpr long long kMaxDownMs = 600000;
constexpr long long kDefaultDownMs = 1000;
constexpr long long kMaxNoise = 4096;
constexpr long long kDefaultNoise = 8;
constexpr size_t kMaxEmit = 4096;

} // namespace

std::string ControlCommands::run(const std::string& line)
{
    // The line is split at the first blank only: "emit 2 01 02" gives the word "emit" and the
    // argument "2 01 02".
    size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    // An empty line or one starting with a blank gets an empty reply.
    if (word.empty())
        return {};
    try {
        return dispatch(word, argument);
    } catch (const std::exception& e) {
        // Whatever a command could not take is its error, never the simulator's end.
        return std::string("error ") + e.what();
    }
}

std::string ControlCommands::dispatch(const std::string& word, const std::string& argument)
{
    std::string error;
    if (word == "quit") {
        m_host.quit();
        return "ok";
    }
    if (word == "fault")
        return m_faults.add(argument, &error) ? "ok" : "error " + error;
    if (word == "state")
        return state(argument);
    if (word == "set") {
        m_responder.change(parseJson(argument, "set"));
        return "ok";
    }
    if (word == "dump-image")
        return dumpImage(argument);
    if (word == "hangup" || word == "noise")
        return linkCommand(word, argument);
    if (word == "emit")
        return emit(argument);
    // Any other word goes to the responder, for example "radio"; nullopt means that no part knows
    // the word.
    if (std::optional<std::string> answer = m_responder.command(word, argument))
        return *answer;
    return "error unknown command \"" + word
        + "\" (fault, state, set, dump-image, hangup, noise, emit, radio, mesh, quit)";
}

// "state" prints the whole network; "state ADDR" one module of it.
std::string ControlCommands::state(const std::string& address) const
{
    if (address.empty())
        return "state " + compactJson(m_responder.state());
    long long wanted = 0;
    // The address may be decimal or 0x hex, from 0 to 65535.
    if (!parseNumberIn(address, 0, 0xFFFF, &wanted))
        return "error state: \"" + address + "\" is no address";
    const Json::Value module = moduleState(wanted);
    if (module.isNull())
        return "error state: no module has the address " + address;
    return "state " + compactJson(module);
}

Json::Value ControlCommands::moduleState(long long address) const
{
    Json::Value state = m_responder.state();
    // The local module is checked first, so with duplicate addresses it wins, then the first
    // remote in list order.
    if (state["local"]["address"].asLargestInt() == address)
        return state["local"];
    for (const auto& module : state["remotes"]) {
        if (module["address"].asLargestInt() == address)
            return module;
    }
    return Json::Value();
}

// "emit ADDR HEX": the module sends these bytes to the host on its own (data
// it heard, a report), as they stand, so listening programs can be tested.
std::string ControlCommands::emit(const std::string& argument)
{
    const size_t space = argument.find(' ');
    long long address = 0;
    Bytes bytes;
    if (space == std::string::npos || !parseNumberIn(argument.substr(0, space), 0, 0xFFFF, &address)
        || !parseHexText(argument.substr(space + 1), &bytes) || bytes.empty() || bytes.size() > kMaxEmit)
        return "error emit: ADDR and 1 to " + std::to_string(kMaxEmit) + " hex bytes expected";
    const Json::Value module = moduleState(address);
    if (module.isNull())
        return "error emit: no module has the address " + argument.substr(0, space);
    // A module whose state has no "present" key counts as switched on.
    if (!module.get("present", true).asBool())
        return "error emit: " + addressText(static_cast<uint16_t>(address)) + " is switched off";
    // The address only has to exist and be switched on; the bytes go to the host unchanged.
    m_host.emit(std::move(bytes));
    return "ok";
}

std::string ControlCommands::dumpImage(const std::string& path)
{
    const Bytes* image = m_responder.lastImage();
    if (!image)
        return "error no image received yet";
    return m_host.saveFile(path, *image) ? "ok" : "error cannot write " + path;
}

// "hangup [MS]" and "noise [COUNT]".
std::string ControlCommands::linkCommand(const std::string& word, const std::string& argument)
{
    bool hangup = word == "hangup";
    long long value = hangup ? kDefaultDownMs : kDefaultNoise;
    long long most = hangup ? kMaxDownMs : kMaxNoise;
    // Without an argument the default is used; hangup accepts 0 ms, but noise needs at least 1
    // byte.
    if (!argument.empty() && !parseNumberIn(argument, hangup ? 0 : 1, most, &value))
        return "error " + word + ": " + (hangup ? "milliseconds" : "a number of bytes") + " from "
            + (hangup ? "0" : "1") + " to " + std::to_string(most) + " expected";
    if (hangup)
        m_host.hangup(static_cast<uint32_t>(value));
    else
        m_host.noise(static_cast<size_t>(value));
    return "ok";
}

} // namespace radiosim
