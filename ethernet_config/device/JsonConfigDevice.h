#pragma once

#include "canfd/BitTiming.h"
#include "device/Device.h"
#include "json/JsonDocument.h"
#include "json/JsonExchange.h"

#include <optional>

namespace lansetup {

// CAN FD gateways that keep their configuration as a JSON document, carried in
// framed packages on UDP 8800 or a serial line and mapped to flat properties
// through the family's property map.
class JsonConfigDevice : public Device {
public:
    static constexpr uint16_t kConfigPort = 8800;
    static constexpr uint8_t kLeadByte = 0x55;
    static constexpr uint8_t kBluetoothLeadByte = 0xAA;

    // Upgrade image header: magic, type, payload length, payload MD5.
    static constexpr size_t kImageHeaderSize = 24;

    bool ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info) override;
    void ApplySearchInfo(const SearchInfo& info) override;
    bool Connect(const ConnectParams& params) override;
    bool Disconnect() override;
    bool LoadInfo() override;
    bool SubmitModifiedInfo(const char* password) override;
    bool Reset(const char* password) override;
    bool FactoryReset(const char* password) override;
    bool Upgrade(
        const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue) override;

    uint8_t leadByte() const { return m_leadByte; }
    const PropertyMap& propertyMap() const { return *m_map; }
    const std::string& deviceLog() const { return m_deviceLog; }

    // Reads a configuration document into the properties (after the derived
    // properties and the identity refresh); false with the code left in lastError().
    bool parseDocument(const std::string& text);
    // The submit document of the modified properties (resolved first).
    std::string submitDocument(const char* password);
    // A reply time-out given through a command argument, kept within 0 to 10 minutes.
    static int replyTimeout(intptr_t milliseconds)
    {
        return milliseconds < 0 ? 0 : milliseconds > 600000 ? 600000 : static_cast<int>(milliseconds);
    }
    // Checks an upgrade image against this device's type (12 on failure).
    bool checkImage(const uint8_t* image, int length);

protected:
    JsonConfigDevice(
        uint8_t typeCode, uint8_t leadByte, const PropertyMap& map, CanClock clock, const char* resolveOwner);

    // What to do before the configuration document is read (BRIXAFDN_400V reads its
    // base information first).
    virtual bool preLoad() { return true; }

    void setMap(const PropertyMap& map) { m_map = &map; }
    Communication::LogMasker logMasker() const override;

    // A link and an exchange over it, or the failure (4 when not connected).
    std::optional<JsonExchange> exchange();
    // Records `code` as the outcome: true when it is success.
    bool outcome(int code);
    // One single exchange of command/sub carrying `data` text (may be null: no data).
    bool singleCommand(uint8_t command, uint8_t sub, const char* text, JsonPackage* reply = nullptr,
        int timeoutMs = JsonExchange::kReplyTimeoutMs, const char* owner = nullptr);
    // Receives, joins and parses a document; `what` names it in the timing log line.
    bool loadDocument(uint8_t command, uint8_t sub, const char* what);
    // A whole transfer received.
    bool receiveTransfer(uint8_t command, uint8_t sub, std::vector<JsonPackage>& packages);
    // The password-digest command of reset, factory reset and the log clearing.
    bool digestCommand(uint8_t command, uint8_t sub, const char* password);
    // The image transfer's packages (none when the image cannot be split).
    std::vector<JsonPackage> imageFrames(const uint8_t* image, int length);
    // Sends the image transfer with progress reports.
    bool sendImage(const std::vector<JsonPackage>& frames, NX_ProgressCallback progress, int userValue);
    // The packages of a received transfer joined into one text, up to its first NUL.
    bool joinDocument(const std::vector<JsonPackage>& packages, const char* owner, std::string& text);

    std::string m_deviceLog;

private:
    uint8_t m_leadByte;
    const PropertyMap* m_map;
    CanClock m_clock;
    const char* m_resolveOwner;
};

} // namespace lansetup
