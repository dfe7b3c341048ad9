#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A pseudo-terminal made by the test: the code under test opens slavePath() as
// its serial port and the test plays the device on the master side (raw mode).
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0; }
    const std::string& slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    // A descriptor of the slave side, for reading its line settings.
    int slaveFd() const { return m_slaveKeeper; }

    bool writeMaster(const std::vector<uint8_t>& bytes);
    // Reads what arrives within timeoutMs, stopping early after `expected` bytes.
    std::vector<uint8_t> readMaster(size_t expected, int timeoutMs);

private:
    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the slave side alive between opens
    std::string m_slavePath;
};

} // namespace testsupport
