#pragma once

#include "device_config.h"
#include "fault.h"
#include "json_device.h"
#include "pages.h"
#include "stream_protocol.h"

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

// The state and behaviour of one simulated device, free of sockets: it takes
// request bytes and gives answer bytes, so the network side stays apart.
class Gateway {
public:
    explicit Gateway(DeviceConfig config);

    const DeviceConfig& config() const { return m_config; }
    const Family& family() const { return *m_config.family; }

    // The search answer, as the faults spoil it.
    std::vector<uint8_t> searchReply(const ReplyFault& fault) const;
    bool jsonProtocol() const { return m_json.has_value(); }

    // A datagram on UDP 8801 or 8810: the request when it is one this device
    // takes (its family's form, its MAC), else nothing and `why`.
    std::optional<Request> accept(uint16_t port, const uint8_t* data, size_t len, std::string* why) const;

    // A datagram on UDP 8800 that is not a search: the JSON frame when it is a
    // valid one for this device (its lead byte and MAC), else nothing and `why`.
    // On its own serial line the device also takes the all-zero MAC of a
    // client that never searched for it.
    std::optional<JsonFrame> acceptJson(const uint8_t* data, size_t len, std::string* why, bool serial = false) const;
    JsonDevice::Outcome applyJson(const JsonFrame& request);
    const JsonDevice* json() const { return m_json ? &*m_json : nullptr; }
    // What the cloud service reaches (CAN FD gateways only).
    std::string cloudDocument(JsonDevice::Document which) { return m_json->cloudDocument(which); }
    int cloudSubmit(const std::vector<uint8_t>& bytes, std::string* problem, std::string* note)
    {
        return m_json->cloudSubmit(bytes, problem, note);
    }
    bool cloudImage(const std::vector<uint8_t>& image, std::string* problem);

    struct Outcome {
        std::optional<std::vector<uint8_t>> reply;
        std::string problem; // set when the request could not be carried out
    };
    Outcome apply(const Request& request);

    // The configuration password the device checks (field "PASS" of page 0).
    std::string password() const;
    bool hasAtService() const { return isConverter(family()) && m_config.configPort != 0; }
    void enterBootloader() { m_upgradeMode = true; }
    // Converters take firmware on TCP 6854 after the start command or the AT
    // session; one reporting configuration port 0 is always waiting for it.
    bool acceptsUpload() const;
    void recordUpload(uint64_t size, uint64_t hash, const std::vector<uint8_t>& head);

    Json::Value state() const;

    static constexpr size_t kUploadHexLimit = 64;

private:
    DeviceConfig m_config;
    std::optional<JsonDevice> m_json; // CAN FD gateways
    PageMap m_pages;
    PageMap m_factoryPages;
    bool m_upgradeMode = false;
    int m_restarts = 0;
    int m_factoryResets = 0;
    int m_pageWrites = 0;
    int m_uploads = 0;
    uint64_t m_uploadSize = 0;
    uint64_t m_uploadHash = 0;
    std::vector<uint8_t> m_uploadHead;
};

} // namespace gatewaysim
