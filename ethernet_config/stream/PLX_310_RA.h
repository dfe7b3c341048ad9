/*
 * Declares a converter whose page 1 has two address layouts, chosen by firmware version; it
 * overrides every table and request hook of StreamConfigDevice and supports firmware upgrade.
 */
#pragma once

#include "stream/StreamConfigDevice.h"

namespace lansetup {

// Serial-Ethernet converter with three pages. Firmware after V1.19 keeps 64-byte
// destination addresses in page 1 (20 bytes before).
class PLX_310_RA : public StreamConfigDevice {
public:
    explicit PLX_310_RA(uint8_t typeCode);

protected:
    std::vector<uint8_t> buildWriteRequest(uint8_t page) const override;
    std::vector<uint8_t> buildRestartRequest() const override { return restartRequest(); }
    std::vector<uint8_t> buildFactoryResetRequest() const override;
    bool adjustLayout(const std::string& firmware) override;
    void buildTables(PageLayout& layout) const override;
    // The key is 101 for the long layout and 100 for the short; it selects the shared cached
    // tables, so the two keys must differ.
    int layoutKey() const override { return 100 + (m_layoutFlag ? 1 : 0); }
    std::optional<std::pair<uint8_t, size_t>> writtenPage(const uint8_t* frame, size_t length) const override;
    bool upgradable() const override { return true; }
    int enterUpgradeMode(const char* password) override;
    void logReplyError(const std::string& lastReply) const override;

private:
    std::vector<uint8_t> shortCommand(uint8_t code) const;
    void addFilterPage(PageLayout& layout) const;
};

} // namespace lansetup
