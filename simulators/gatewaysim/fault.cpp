#include "fault.h"

#include <arpa/inet.h>

#include <sstream>

namespace gatewaysim {

const char* const kFaultGrammar = "  silence[:IP][:once]   drop requests, answer nothing\n"
                                  "  wrong[:IP][:once]     answer with a reply that fails the protocol check\n"
                                  "                        (search/page answers one byte short, JSON answers with\n"
                                  "                        command 2, AT answers ERROR, uploads a failure text)\n"
                                  "  delay=MS[:IP][:once]  send every answer MS milliseconds late (0-60000)\n"
                                  "  IP limits the fault to one device; once ends it after its first effect.\n";

namespace {

std::vector<std::string> splitColons(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':'))
        parts.push_back(part);
    if (!text.empty() && text.back() == ':')
        parts.push_back("");
    return parts;
}

bool parseKind(const std::string& word, Fault* fault)
{
    if (word == "silence" || word == "wrong") {
        fault->kind = word == "silence" ? Fault::Kind::Silence : Fault::Kind::Wrong;
        return true;
    }
    if (word.rfind("delay=", 0) != 0 || word.size() == 6 || word.size() > 11)
        return false;
    for (size_t i = 6; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    fault->kind = Fault::Kind::Delay;
    fault->delayMs = std::stoi(word.substr(6));
    return fault->delayMs <= 60000;
}

} // namespace

std::optional<Fault> parseFault(const std::string& text, std::string* error)
{
    auto parts = splitColons(text);
    Fault fault;
    if (parts.empty() || !parseKind(parts[0], &fault)) {
        *error = "unknown fault \"" + text + "\"";
        return std::nullopt;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        in_addr addr {};
        if (parts[i] == "once" && i == parts.size() - 1 && !fault.once) {
            fault.once = true;
        } else if (i == 1 && inet_pton(AF_INET, parts[i].c_str(), &addr) == 1) {
            fault.ip = addr.s_addr;
        } else {
            *error = "bad part \"" + parts[i] + "\" in fault \"" + text + "\"";
            return std::nullopt;
        }
    }
    return fault;
}

bool FaultSet::takeSilence(in_addr_t ip)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind == Fault::Kind::Silence && applies(*it, ip)) {
            if (it->once)
                m_faults.erase(it);
            return true;
        }
    }
    return false;
}

ReplyFault FaultSet::takeReplyFaults(in_addr_t ip)
{
    ReplyFault result;
    bool wrongTaken = false, delayTaken = false;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        bool isWrong = it->kind == Fault::Kind::Wrong;
        bool isDelay = it->kind == Fault::Kind::Delay;
        bool& taken = isWrong ? wrongTaken : delayTaken;
        if ((isWrong || isDelay) && !taken && applies(*it, ip)) {
            taken = true;
            result.wrong = result.wrong || isWrong;
            if (isDelay)
                result.delayMs = it->delayMs;
            if (it->once) {
                it = m_faults.erase(it);
                continue;
            }
        }
        ++it;
    }
    return result;
}

} // namespace gatewaysim
