#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace lansetup {

// Finds the values of password members ("Password", "NewPassword", Wi-Fi and
// Bluetooth keys...) in JSON text fed piece by piece, so a value split across two
// packages is still found. Works on any bytes, valid JSON or not.
class JsonSecretScanner {
public:
    // Marks in `secret` (from `offset` on) the bytes of `text` that belong to a secret value.
    void feed(const uint8_t* text, size_t length, std::vector<bool>& secret, size_t offset);

private:
    void outside(char c, bool& mark);

    bool m_inString = false;
    bool m_escape = false;
    bool m_secretString = false;
    bool m_secretBare = false;
    bool m_afterString = false;
    bool m_pendingSecret = false;
    std::string m_current;
    std::string m_lastString;
};

// The text with every secret value written as asterisks.
std::string maskJsonSecrets(const std::string& text);

// Masks the secrets of JSON protocol frames in hex dumps: password digests sent as
// command data, and secret values of documents, even across packages of one transfer.
class JsonFrameMasker {
public:
    void operator()(const uint8_t* frame, size_t length, std::vector<bool>& secret);

private:
    using TransferKey = std::tuple<uint8_t, uint8_t, uint8_t>; // command, sub-command, session
    TransferKey m_transfer {};
    // Scanner state before each package of the current transfer, by index, so a
    // repeated package is scanned from the same point.
    std::map<uint16_t, JsonSecretScanner> m_before;
};

} // namespace lansetup
