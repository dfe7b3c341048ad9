/*
 * Drives the gateway simulator as a child process that is talked to line by line. start and
 * startInNamespace build an argument list, and launch waits for the ready line. Every query then
 * writes one command line, and ask polls the process's collected output for the matching answer.
 * state parses the JSON after its prefix, while pages and submitted turn hex text back into bytes.
 * waitForCounter polls state until a counter reaches a value. hostAfter and fnv1a64Hex help tests
 * derive addresses and compare upload hashes.
 */
#include "GatewaySim.h"

#include <platform/clock.h>

#include <cstdio>
#include <memory>

namespace lansetuptest {

namespace {

// How long ask waits for an answer line before returning an empty string.
constexpr int kAnswerTimeoutMs = 3000;

// Reads pairs of hex digits, so "abc" yields the single byte 0xAB and the odd trailing digit is
// dropped.
std::vector<uint8_t> fromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

bool GatewaySim::start(const std::string& firstIp, const std::vector<std::string>& extra, bool quiet)
{
    std::vector<std::string> argv = { "gatewaysim", "--first-ip", firstIp };
    if (quiet)
        argv.push_back("--quiet");
    // The caller's arguments follow the fixed ones.
    argv.insert(argv.end(), extra.begin(), extra.end());
    return launch(argv);
}

bool GatewaySim::startInNamespace(
    const std::string& name, const std::string& firstIp, const std::vector<std::string>& extra)
{
    // Runs the built binary from testsupport::binDir() under "ip netns exec", always with --quiet.
    std::vector<std::string> argv
        = { "ip", "netns", "exec", name, testsupport::binDir() + "/gatewaysim", "--quiet", "--first-ip", firstIp };
    argv.insert(argv.end(), extra.begin(), extra.end());
    return launch(argv);
}

bool GatewaySim::launch(std::vector<std::string> argv)
{
    // Succeeds only if the child starts and prints "gatewaysim ready" within 5000 ms.
    return m_process.start(argv) && m_process.waitForLine("gatewaysim ready", 5000);
}

std::string GatewaySim::ask(const std::string& line, const std::string& answerPrefix)
{
    // Lines printed before the command are skipped, so an older answer with the same prefix is not
    // taken for this one.
    size_t seen = m_process.lines().size();
    if (!m_process.writeLine(line))
        return {};
    uint64_t start = platform::monotonicMs();
    while (platform::monotonicMs() - start < kAnswerTimeoutMs) {
        auto lines = m_process.lines();
        for (size_t i = seen; i < lines.size(); ++i)
            if (lines[i].rfind(answerPrefix, 0) == 0 || lines[i].rfind("error", 0) == 0)
                return lines[i];
        platform::sleepMs(2);
    }
    return {};
}

std::string GatewaySim::command(const std::string& line)
{
    return ask(line, "ok");
}

std::string GatewaySim::submitted(const std::string& ip)
{
    std::string prefix = "submit " + ip + " ";
    std::string line = ask("submit " + ip, prefix);
    // The answer carries one more word after the prefix, and the hex text starts after the space
    // that ends it. Without that space the result is empty.
    size_t hex = line.find(' ', prefix.size());
    if (line.rfind(prefix, 0) != 0 || hex == std::string::npos)
        return {};
    auto bytes = fromHex(line.substr(hex + 1));
    return std::string(bytes.begin(), bytes.end());
}

Json::Value GatewaySim::state(const std::string& ip)
{
    std::string prefix = "state " + ip + " ";
    std::string line = ask("state " + ip, prefix);
    Json::Value root;
    // A timeout or error line returns a null value. Parse errors are ignored, so callers check
    // isObject or member values.
    if (line.rfind(prefix, 0) != 0)
        return root;
    std::string text = line.substr(prefix.size());
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    reader->parse(text.data(), text.data() + text.size(), &root, &error);
    return root;
}

std::map<int, std::vector<uint8_t>> GatewaySim::pages(const Json::Value& state)
{
    std::map<int, std::vector<uint8_t>> result;
    const Json::Value& pages = state["pages"];
    // Page numbers are decimal keys of the "pages" object, and each value is that page as hex
    // text.
    for (const auto& key : pages.getMemberNames())
        result[std::stoi(key)] = fromHex(pages[key].asString());
    return result;
}

bool GatewaySim::waitForCounter(const std::string& ip, const char* counter, int value, int timeoutMs)
{
    uint64_t start = platform::monotonicMs();
    // Polls every 5 ms. A failed state query gives a null value whose counter reads as 0, so
    // polling continues until the timeout.
    while (platform::monotonicMs() - start < static_cast<uint64_t>(timeoutMs)) {
        if (state(ip)[counter].asInt() >= value)
            return true;
        platform::sleepMs(5);
    }
    return false;
}

std::string hostAfter(const std::string& base, int offset)
{
    size_t dot = base.rfind('.');
    return base.substr(0, dot + 1) + std::to_string(std::stoi(base.substr(dot + 1)) + offset);
}

std::string fnv1a64Hex(const std::vector<uint8_t>& bytes)
{
    // The FNV-1a 64-bit offset basis and prime. The result is 16 lowercase hex digits,
    // zero-padded.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace lansetuptest
