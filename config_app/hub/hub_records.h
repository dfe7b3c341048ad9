#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class IHubWindow;

// RadioCore's progress callback: the bits of a float fraction (0..1) of a transfer.
using ProgressFn = void (*)(uint32_t fractionBits);

// Request and result records carried by hub events (see hub_ids.h for which event
// carries which). The raiser owns them; handlers fill the fields marked out.

struct SerialRequest {
    QString portName;
    int baudRate = 115200;
    int dataBits = 8;
    int parity = 0; // 0 none, 1 odd, 2 even
    int stopBits = 0; // 0 one, 2 two
    int timeoutMs = 1000;
    int charTimeoutMs = 10;
};

struct DeviceInfo {
    int handle = 0;
    QString role;
    QString workType;
    QString address;
    QString networkId;
    QString channel;
    QString extra;
    IHubWindow* owner = nullptr;
};

// How the configuration grid shows and edits one property.
enum PropKind {
    PROP_KIND_TEXT = 0,
    PROP_KIND_OPTION = 1,
    PROP_KIND_IP = 2,
    PROP_KIND_HEX = 3,
    PROP_KIND_MAC = 4,
    PROP_KIND_RANGE = 5,
    PROP_KIND_BUTTON = 6,
};

struct PropOption {
    QString caption; // translated text shown
    QString raw; // option text as RadioCore gives it
};

struct PropItem {
    int id = 0;
    QString name;
    QString description;
    QString group; // one group name, or outer "##" inner
    QString value;
    bool readOnly = false;
    int kind = PROP_KIND_TEXT;
    double min = 0;
    double max = 0;
    std::vector<PropOption> options;
};

// One block of bytes read from (received) or written to the module.
struct RwRecord {
    std::vector<uint8_t> bytes;
    int length = 0;
    bool received = false;
    int64_t time = 0; // wall-clock seconds since 1970 UTC
};

struct SearchRemoteRequest {
    int channel = 0;
    int airRate = 0;
    int timeoutMs = 0;
    IHubWindow* owner = nullptr;
};

struct NearNetRequest {
    int channel = 11;
    int timePerChannelMs = 0;
    IHubWindow* owner = nullptr;
};

struct NearNetRecord {
    QString networkId;
    QString channel;
    QString secondId;
    QString rssi;
    int allowJoin = 0;
};

struct FlagRequest {
    bool write = false;
    int value = 0;
};

struct SecretKeyRequest {
    bool write = false;
    uint8_t keyIndex = 0;
    std::array<uint8_t, 16> key {};
    IHubWindow* owner = nullptr;
};

struct AdHocRequest {
    bool write = false;
    int enabled = 0;
    bool master = false;
    bool ok = false;
    QString resultText;
};

struct RouteRequest {
    IHubWindow* owner = nullptr;
    QString destination; // hex text
    bool local = false;
    QString resultPath; // out
};

struct RouteTableRequest {
    IHubWindow* owner = nullptr;
    QString destination; // hex text
    QString hops; // hex addresses separated by commas
};

struct SendTestRequest {
    IHubWindow* owner = nullptr;
    bool unicast = true;
    QString destination; // hex text
    const uint8_t* bytes = nullptr;
    uint8_t length = 0;
};

struct WriteRequest {
    const uint8_t* bytes = nullptr;
    int length = 0;
};

struct LoopbackRequest {
    const uint8_t* bytes = nullptr;
    int length = 0;
    int timeoutMs = 0;
};

struct RssiRequest {
    int first = 0; // out
    int second = 0; // out
    int timeoutMs = 0;
};

struct FileRequest {
    IHubWindow* owner = nullptr;
    QString path;
    ProgressFn progress = nullptr;
};

struct GroupRequest {
    int operation = 0; // 0 get, 1 add, 2 clear, 3 delete
    uint16_t group = 0;
    IHubWindow* owner = nullptr;
    std::vector<uint16_t> result;
};

struct BlacklistRequest {
    int get = 0;
    int enableValue = 0;
    int operation = 0;
    uint16_t panId = 0;
    uint16_t channelMask = 0;
    std::vector<std::pair<uint16_t, uint16_t>> result;
    IHubWindow* owner = nullptr;
};

struct WhitelistRequest {
    int get = 0;
    int enableValue = 0;
    int operation = 0;
    std::array<uint8_t, 8> mac {};
    std::vector<std::array<uint8_t, 8>> result;
    IHubWindow* owner = nullptr;
};

// Node types of the topology: 0 terminal, 1 router, 2 coordinator.
struct TopologyNeighbourInfo {
    uint16_t addr = 0;
    uint8_t type = 0;
    uint8_t lqi = 0;
};

struct TopologyNodeInfo {
    uint16_t addr = 0;
    uint8_t type = 0;
    std::vector<TopologyNeighbourInfo> neighbours;
};

// Gateway records shared with the Ethernet page and its controller.
struct NetDeviceInfo {
    void* handle = nullptr;
    int deviceType = 0;
    QString model;
    QString ip;
    QString mac;
    QString firmware;
    QString serialNumber;
    QString status;
};

struct NetConnectParams {
    int tcp = 0; // 1 TCP client, 0 UDP
    QString remoteAddress;
    int remotePort = 0;
    QString localAddress;
    int localPort = 0;
    int timeoutMs = 0;
};

struct NetSearchRequest {
    QString targetAddress;
    int timeoutMs = 0;
};

struct NetTcpConnectRequest {
    NetDeviceInfo device;
    NetConnectParams params;
    int baudRate = 0;
};
