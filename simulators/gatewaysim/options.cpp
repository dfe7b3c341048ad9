/*
 * Parses the command line into Options and builds the usage text. parseOptions walks the arguments
 * once: it sets flags directly and consumes the next argument for options that take a value, and
 * it checks combinations of options only after the loop. Numbers go through parseNumber and faults
 * through parseFault. The help text takes the family list from familyNames, wrapped to fit the
 * option column.
 */
#include "options.h"

#include "family.h"

#include <arpa/inet.h>

namespace gatewaysim {

namespace {

// Words of `text` in lines of at most `width` characters, each after `indent`.
std::string wrapped(const std::string& text, const std::string& indent, size_t width)
{
    // Greedy wrap: a word joins the current line unless that would push the line past width, and a
    // word longer than width still gets a line of its own. With width 10, "one two three" gives
    // "one two" and then "three". Empty text yields an empty string.
    std::string out, line;
    size_t from = 0;
    while (from < text.size()) {
        size_t space = text.find(' ', from);
        std::string word = text.substr(from, space == std::string::npos ? std::string::npos : space - from);
        from = space == std::string::npos ? text.size() : space + 1;
        // The line.empty() test keeps the first word from flushing an empty line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last partial line is flushed here, with its newline.
    return out + (line.empty() ? "" : indent + line + "\n");
}

} // namespace

std::string usageText()
{
    // The family list, wrapped to 60 characters after a 20-space indent, the count limit and the
    // fault grammar are spliced into the fixed text.
    return "usage: gatewaysim [--scenario FILE] [--count N] [--first-ip 127.0.0.2] [--any-address]\n"
           "                  [--search-only] [--burst N] [--serial PATH] [--fault FAULT]... [--quiet]\n"
           "                  [--help]\n"
           "\n"
           "Plays Ethernet gateways, serial-Ethernet converters and CAN FD gateways on\n"
           "loopback addresses. Device k binds the k-th address from --first-ip (or its\n"
           "scenario address) on what its family uses: UDP 8800 (search; CAN FD gateways:\n"
           "also their JSON configuration packages), 8801 (configuration pages), 8810\n"
           "(PLX-310RL factory reset), TCP 6854 (converters' firmware upload) and TCP\n"
           "<configuration port> (converters' AT commands). A search sent to\n"
           "127.255.255.255:8800 reaches every device. CAN FD gateways with a cloud id are\n"
           "also served by a cloud service (\"gatewaysim cloud <ip>:<port>\"; its client\n"
           "library is gatewaysim-cloud/libCloudAgent.so beside the program).\n"
           "\n"
           "  --scenario FILE   devices from a JSON file (see README.md); default: one of\n"
           "                    each classic gateway and converter. Families:\n"
        + wrapped(familyNames(), "                    ", 60) + "  --count N         play N devices (1-"
        + std::to_string(kMaxCount)
        + "), cycling the scenario's\n"
          "                    devices with their own addresses, MACs and names\n"
          "  --first-ip IP     first address handed out (default 127.0.0.2)\n"
          "  --any-address     one device bound to 0.0.0.0 on its ports (for broadcast\n"
          "                    tests inside a network namespace); it reports its\n"
          "                    scenario address, or --first-ip\n"
          "  --search-only     devices bind no sockets of their own: they answer only\n"
          "                    searches sent to 127.255.255.255:8800, each from its own\n"
          "                    address (for search benchmarks with tens of thousands)\n"
          "  --burst N         answers sent per millisecond at most (1-1000, default 32)\n"
          "  --serial PATH     the first CAN FD gateway also on a pseudo-terminal linked\n"
          "                    at PATH (its JSON packages over a serial line)\n"
          "  --fault FAULT     inject a fault (repeatable):\n"
        + kFaultGrammar
        + "  --quiet           no rx/tx traffic lines\n"
          "\n"
          "Prints \"gatewaysim ready <N>\" once every socket is bound, then one line per\n"
          "datagram or TCP segment: \"rx|tx <device ip>:<device port> <hex bytes>\".\n"
          "Standard input takes one command per line, each answered by one line:\n"
          "  state <ip>     -> state <ip> <JSON of the device's identity, pages or\n"
          "                    configuration document, counters>\n"
          "  submit <ip> [k] -> submit <ip> <k> <hex>: the k-th (default last) document\n"
          "                    a CAN FD gateway received, byte for byte\n"
          "  fault <FAULT>  -> ok      (fault none clears every fault)\n"
          "  quit           -> the program ends (so do SIGTERM and SIGINT)\n";
}

namespace {

bool parseNumber(const std::string& text, int max, int* value)
{
    // At most five digits keeps std::stoi within int range, and the digit test rejects signs,
    // spaces and an empty text. The value is stored before the range test, so a refused number
    // such as 0 still lands in *value.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stoi(text);
    return *value >= 1 && *value <= max;
}

} // namespace

ParseResult parseOptions(int argc, char** argv, Options* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The next argument is read ahead for every option but consumed only by options that take
        // a value.
        bool hasValue = i + 1 < argc;
        std::string value = hasValue ? argv[i + 1] : "";
        // Help wins only when reached first, because an error in an earlier argument is returned
        // before it.
        if (arg == "--help" || arg == "-h")
            return ParseResult::Help;
        // One conditional expression picks which boolean the flag sets.
        if (arg == "--any-address" || arg == "--quiet" || arg == "--search-only") {
            (arg == "--quiet"                ? options->quiet
                    : arg == "--search-only" ? options->searchOnly
                                             : options->anyAddress)
                = true;
            continue;
        }
        if (arg != "--scenario" && arg != "--count" && arg != "--first-ip" && arg != "--fault" && arg != "--burst"
            && arg != "--serial") {
            *error = "unknown option " + arg;
            return ParseResult::Error;
        }
        // A value-taking option given as the last argument has nothing to consume.
        if (!hasValue) {
            *error = arg + " needs a value";
            return ParseResult::Error;
        }
        // Skips the value so that it is not read as an option.
        ++i;
        in_addr addr {};
        if (arg == "--scenario") {
            options->scenario = value;
        } else if (arg == "--serial") {
            options->serial = value;
        } else if (arg == "--count") {
            // --count is optional. Left at 0, it makes expandDevices play each scenario entry
            // once.
            if (!parseNumber(value, kMaxCount, &options->count)) {
                *error = "--count must be a number from 1 to " + std::to_string(kMaxCount);
                return ParseResult::Error;
            }
        } else if (arg == "--burst") {
            if (!parseNumber(value, 1000, &options->burst)) {
                *error = "--burst must be a number from 1 to 1000";
                return ParseResult::Error;
            }
        } else if (arg == "--first-ip") {
            // The address is parsed only to validate it, and firstIp keeps the text as given.
            if (inet_pton(AF_INET, value.c_str(), &addr) != 1) {
                *error = "--first-ip must be an IPv4 address";
                return ParseResult::Error;
            }
            options->firstIp = value;
        } else {
            // Any other option that reaches here is --fault. parseFault fills *error itself when
            // it refuses the value.
            auto fault = parseFault(value, error);
            if (!fault)
                return ParseResult::Error;
            options->faults.push_back(*fault);
        }
    }
    // Checked after the loop, so the order of the two flags does not matter.
    if (options->searchOnly && options->anyAddress) {
        *error = "--search-only and --any-address do not go together";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

} // namespace gatewaysim
