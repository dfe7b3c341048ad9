/*
 * A state machine, fed one byte at a time, marks which bytes of JSON text belong to the values of
 * password members. maskJsonSecrets runs it over a whole string and writes asterisks.
 * JsonFrameMasker runs it over frames. It masks all data of password-digest commands. For other
 * data it carries the scanner state from package to package within one transfer, keyed by command,
 * sub-command and session. It keeps a snapshot of the state before each package index.
 */
#include "json/SecretMask.h"

#include "json/JsonFrame.h"

#include <algorithm>
#include <cstring>

namespace lansetup {

namespace {

constexpr size_t kMaxKeyLength = 32;

// Member names are matched exactly and case-sensitively; any value following one of them as a key
// is masked.
const char* const kSecretMembers[] = { "Password", "NewPassword", "WpaPw", "Ble_pws", "PASS", "PPPOE_PWD" };

// Commands whose data is a password digest.
const std::pair<uint8_t, uint8_t> kDigestCommands[] = { { 3, 1 }, { 4, 2 }, { 5, 0 }, { 6, 0 }, { 7, 0 } };

bool isSecretMember(const std::string& name)
{
    return std::any_of(
        std::begin(kSecretMembers), std::end(kSecretMembers), [&](const char* secret) { return name == secret; });
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Handles a byte outside any string. A bare secret value runs until a comma, closing bracket or
// blank. An opening quote starts a string, which is secret when a secret key and colon came just
// before it.
void JsonSecretScanner::outside(char c, bool& mark)
{
    if (m_secretBare) {
        if (c == ',' || c == '}' || c == ']' || isBlank(c)) {
            m_secretBare = false;
        } else {
            mark = true;
            return;
        }
    }
    if (c == '"') {
        m_inString = true;
        m_current.clear();
        m_secretString = m_pendingSecret;
        m_pendingSecret = false;
        return;
    }
    if (isBlank(c))
        return;
    if (c == ':') {
        // Only a string followed, blanks aside, by a colon counts as a key; in {"PASS":"x"} the
        // colon arms the next value.
        m_pendingSecret = m_afterString && isSecretMember(m_lastString);
        m_afterString = false;
        return;
    }
    m_afterString = false;
    if (m_pendingSecret) {
        // A password given as a number or a bare word.
        m_pendingSecret = false;
        m_secretBare = true;
        mark = true;
    }
}

// State survives between calls, so a value split across two feeds is still masked; escape
// sequences inside a secret string are masked too.
void JsonSecretScanner::feed(const uint8_t* text, size_t length, std::vector<bool>& secret, size_t offset)
{
    for (size_t i = 0; i < length; ++i) {
        char c = static_cast<char>(text[i]);
        bool mark = false;
        if (!m_inString) {
            outside(c, mark);
        } else if (m_escape) {
            m_escape = false;
            mark = m_secretString;
        } else if (c == '\\') {
            m_escape = true;
            mark = m_secretString;
        } else if (c == '"') {
            m_inString = false;
            // A secret value is never remembered as a key, so in "Password":"PASS":1 the 1 stays
            // visible.
            m_afterString = !m_secretString;
            m_lastString = m_secretString ? std::string() : m_current;
            m_secretString = false;
        } else {
            mark = m_secretString;
            // The cap bounds memory; the longest secret name has 11 characters, so a cut string
            // can never match one.
            if (m_current.size() < kMaxKeyLength)
                m_current += c;
        }
        // Marks that would fall outside `secret` are dropped.
        if (mark && offset + i < secret.size())
            secret[offset + i] = true;
    }
}

std::string maskJsonSecrets(const std::string& text)
{
    std::vector<bool> secret(text.size(), false);
    JsonSecretScanner scanner;
    scanner.feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), secret, 0);
    std::string masked = text;
    for (size_t i = 0; i < masked.size(); ++i)
        if (secret[i])
            masked[i] = '*';
    return masked;
}

void JsonFrameMasker::operator()(const uint8_t* frame, size_t length, std::vector<bool>& secret)
{
    // A frame holding only its 18-byte header, or less, has no data to mask.
    if (length <= kJsonHeaderSize)
        return;
    // Offsets follow the encoded header: lead, six MAC bytes, command at 7, sub-command at 8,
    // session at 9, index at 14-15 and data length at 16-17. The count is cut to the bytes
    // actually present.
    uint8_t command = frame[7];
    uint8_t sub = frame[8];
    uint16_t index = static_cast<uint16_t>(frame[14] << 8 | frame[15]);
    size_t count = std::min<size_t>(static_cast<size_t>(frame[16] << 8 | frame[17]), length - kJsonHeaderSize);
    if (count == 0)
        return;
    // Digest commands carry no JSON, so their whole data is masked without scanning.
    for (const auto& [digestCommand, digestSub] : kDigestCommands) {
        if (command == digestCommand && sub == digestSub) {
            std::fill(secret.begin() + kJsonHeaderSize,
                secret.begin() + static_cast<std::ptrdiff_t>(kJsonHeaderSize + count), true);
            return;
        }
    }
    TransferKey key { command, sub, frame[9] };
    // A different command, sub-command or session, or an index of 0, starts a new document from a
    // fresh scanner.
    if (key != m_transfer || index == 0) {
        m_transfer = key;
        m_before.clear();
    }
    // A package seen again is scanned from the state it was first scanned in.
    auto it = m_before.find(index);
    if (it == m_before.end())
        it = m_before.emplace(index, m_before.empty() ? JsonSecretScanner() : m_before.rbegin()->second).first;
    JsonSecretScanner scanner = it->second;
    scanner.feed(frame + kJsonHeaderSize, count, secret, kJsonHeaderSize);
    // The state after this package becomes the starting point of the next index; index 65535 wraps
    // to 0.
    m_before[static_cast<uint16_t>(index + 1)] = scanner;
}

} // namespace lansetup
