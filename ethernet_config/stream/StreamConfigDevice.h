#pragma once

#include "device/Device.h"
#include "stream/FieldDescriptor.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace lansetup {

// Devices that keep their configuration in fixed binary pages, read one page per
// UDP request on port 8801 and written back whole. Families supply the page
// tables and the request forms.
class StreamConfigDevice : public Device {
public:
    static constexpr uint16_t kConfigPort = 8801;
    static constexpr int kSendTimeoutMs = 2000;
    static constexpr int kReplyTimeoutMs = 2000;
    static constexpr int kPageReadPauseMs = 20;
    static constexpr size_t kReplyBufferSize = 20000;

    explicit StreamConfigDevice(uint8_t typeCode);

    bool ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info) override;
    void ApplySearchInfo(const SearchInfo& info) override;
    bool Connect(const ConnectParams&) override { return true; }
    bool Disconnect() override { return true; }
    bool LoadInfo() override;
    bool SubmitModifiedInfo(const char* password) override;
    bool Reset(const char* password) override;
    bool FactoryReset(const char* password) override;
    bool Upgrade(
        const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue) override;

    const std::vector<FieldDescriptor>& descriptors() const { return m_layout->fields; }
    const std::map<uint8_t, std::vector<uint8_t>>& pages() const { return m_pages; }
    bool loaded() const { return m_loaded; }

    // Adopts the page layout of the identity's firmware version (first step of a load).
    void applyFirmwareLayout();
    // Decodes one read reply into properties and the page buffer (false: wrong form
    // or a field outside the page).
    bool decodeReadReply(uint8_t page, const uint8_t* data, size_t length);
    // Writes the modified pairs into the page buffers; unknown names are logged and skipped.
    void encodeModified();

protected:
    // Family hooks.
    virtual std::vector<uint8_t> buildReadRequest(uint8_t page) const;
    virtual std::vector<uint8_t> buildWriteRequest(uint8_t page) const = 0;
    virtual std::vector<uint8_t> buildRestartRequest() const { return {}; }
    virtual std::vector<uint8_t> buildFactoryResetRequest() const { return {}; }
    // Sets the layout flag from the firmware text; true when it changed.
    virtual bool adjustLayout(const std::string& /*firmware*/) { return false; }
    // Describes the pages for the current layout flag.
    virtual void buildTables(PageLayout& layout) const = 0;
    // Tells layouts apart: equal keys mean equal tables.
    virtual int layoutKey() const = 0;
    // Where a write request of this family carries its page (page, offset of D).
    virtual std::optional<std::pair<uint8_t, size_t>> writtenPage(const uint8_t* frame, size_t length) const = 0;

    Communication::LogMasker logMasker() const override;

    // 00 02 00 02 M, the start of most requests.
    std::vector<uint8_t> frameHeader() const;
    std::array<uint8_t, 6> macBytes() const;
    std::vector<uint8_t> restartRequest() const;
    // A1 25 06 M and 16 bytes FF: the factory reset of the classic gateways and PLX_310_RL.
    std::vector<uint8_t> macResetRequest() const;
    // Adopts the (shared) tables of the current layout and fresh zeroed page buffers.
    void rebuildTables();

    // The password rule: once "PASS" is loaded, the password must equal it.
    bool passwordAccepted(const char* password) const;
    bool restart(const char* password);
    bool sendRequest(const std::vector<uint8_t>& request);
    // A failure caused by the stop command is reported as stopped.
    bool failStoppedOr(int code);

    // Converters: what puts them into firmware-upload mode (result code).
    virtual bool upgradable() const { return false; }
    virtual int enterUpgradeMode(const char* password);
    virtual void logReplyError(const std::string& lastReply) const;

    std::shared_ptr<const PageLayout> m_layout;
    std::map<uint8_t, std::vector<uint8_t>> m_pages;
    bool m_loaded = false;
    bool m_layoutFlag = true;

private:
    bool loadPage(uint8_t page);
    void markSecrets(const uint8_t* data, size_t length, std::vector<bool>& secret) const;
};

} // namespace lansetup
