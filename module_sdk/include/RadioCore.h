/*
 * RadioCore: configure and exercise the maker's wireless serial modules.
 *
 * Handles
 *   Every module is reached through an integer handle:
 *     1, 2, 3      the local ZigBee, LoRa and TRM57x module (the one wired to the link)
 *     11, 12, 13   simulated ZigBee, LoRa and TRM57x devices: never connected, filled
 *                  with neutral values so a property list can be shown without hardware
 *     100 and up   remote modules, created by QVWL_SearchRemoteDev or
 *                  QVWL_ManualAddRemoteDev; never reused after deletion
 *   Device types: 1 ZigBee, 2 LoRa, 3 TRM57x.
 *
 * Link
 *   One link at a time (serial port, UDP multicast group or TCP client), opened by
 *   QVWL_ConnectDev. Register the byte callback again after every connect.
 *
 * Results and errors
 *   Functions return 1 on success and 0 on failure unless stated. A failure leaves a
 *   code in one library-wide last error (QVWL_GetLastError); a success does not clear
 *   it. Codes: see QVWL_ERR_*. The checks run in this order: the link (2), the handle
 *   (3), the loaded configuration (6), then the arguments: a null record, buffer or
 *   text the call needs fails with QVWL_ERR_BAD_ARGUMENT (9);
 *   a null file path with QVWL_ERR_OPEN_FILE (13). Two refusals leave the last error
 *   as it was: an operation the device family does not have, and an operation by
 *   device type for a type other than ZigBee and LoRa.
 *
 * Descriptor files
 *   ZigBeeCfg.xml and LoRaCfg.xml describe how settings are shown. Each is read from
 *   the running program's folder or, when it is not there, from the folder of the
 *   RadioCore library itself (/opt/radiodesk when installed), so a program living
 *   elsewhere needs no copies; a copy beside the program always comes first.
 *   One that cannot be used is reported on standard error when the library loads, and
 *   the last error then starts at 12; configuration reads of that family fail with 12.
 *
 * Threads
 *   Every call runs synchronously on the caller's thread; the caller serialises them.
 *   The only call allowed from another thread while one runs is QVWL_StopGetTopology.
 *   The byte callback runs on the link's reader thread for received bytes and on the
 *   writing thread for written bytes.
 *
 * Buffers
 *   The caller owns every record and buffer it passes; the library never returns memory
 *   to free. Texts are UTF-8.
 */
#ifndef RADIOCORE_H
#define RADIOCORE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__cplusplus)
#include <uchar.h>
#define QVWL_EXTERN_C extern "C"
#else
#include <uchar.h>
#define QVWL_EXTERN_C
#endif

#if defined(RADIOCORE_BUILDING)
#define QVWL_API QVWL_EXTERN_C __attribute__((visibility("default")))
#else
#define QVWL_API QVWL_EXTERN_C
#endif

/* Device types. */
#define QVWL_DEV_ZIGBEE 1
#define QVWL_DEV_LORA 2
#define QVWL_DEV_TRM57X 3

/* Link types of ConnectParam.type. */
#define QVWL_LINK_SERIAL 1
#define QVWL_LINK_UDP 2
#define QVWL_LINK_TCP 3

/* Last-error codes. */
#define QVWL_ERR_SUCCESS 0
#define QVWL_ERR_NO_COMMAND 1 /* no command table entry, or the frame cannot be built */
#define QVWL_ERR_DEV_NOT_CONNECT 2
#define QVWL_ERR_DEV_NOT_EXIST 3
#define QVWL_ERR_DEV_ALREADY_EXIST 4
#define QVWL_ERR_COMMUNICATION 5
#define QVWL_ERR_NOT_LOADED 6
#define QVWL_ERR_INDEX_NOT_EXIST 7
#define QVWL_ERR_PROP_NOT_EXIST 8
#define QVWL_ERR_NOT_SUPPORTED 9
#define QVWL_ERR_READONLY 10
#define QVWL_ERR_PANID_NOT_MATCH 11
#define QVWL_ERR_XML_PARSE 12
#define QVWL_ERR_OPEN_FILE 13
#define QVWL_ERR_DEV_TYPE_NOT_MATCH 14
#define QVWL_ERR_DATA_LENGTH_OVERFLOW 15
#define QVWL_ERR_RESPONSE_FAILED 16
#define QVWL_ERR_LOGIN_PASSWORD_WRONG 17
/* A missing record, buffer or text is reported as "not supported". */
#define QVWL_ERR_BAD_ARGUMENT QVWL_ERR_NOT_SUPPORTED

/* Serial parity and stop bits of ConnectParam. */
#define QVWL_PARITY_NONE 0
#define QVWL_PARITY_ODD 1
#define QVWL_PARITY_EVEN 2
#define QVWL_PARITY_MARK 3
#define QVWL_PARITY_SPACE 4
#define QVWL_STOPBITS_ONE 0
#define QVWL_STOPBITS_ONE_HALF 1 /* sent as two stop bits on this platform */
#define QVWL_STOPBITS_TWO 2

/* Property value kinds (PropertyItem.kind). */
#define QVWL_KIND_TEXT 0
#define QVWL_KIND_DECIMAL 1
#define QVWL_KIND_HEX 2
#define QVWL_KIND_OPTION 3
#define QVWL_KIND_MAC 4

#define QVWL_MAX_OPTIONS 200

/* Connection record of QVWL_ConnectDev: 92 bytes. */
typedef struct ConnectParam {
    int32_t type; /* QVWL_LINK_* */
    union {
        struct {
            char16_t portName[32]; /* NUL-terminated UTF-16: "/dev/ttyUSB0", "/dev/pts/3" */
            int32_t baudRate;
            int32_t dataBits; /* 5 to 8 */
            int32_t parity; /* QVWL_PARITY_* */
            int32_t stopBits; /* QVWL_STOPBITS_* */
            int32_t timeoutMs; /* one port read; default reply time-out of commands */
            int32_t charTimeoutMs; /* quiet time that ends a received chunk; below 2 means 1 */
        } serial;
        struct {
            char remoteIp[32]; /* dotted address of the gateway; UDP: the multicast group */
            uint16_t remotePort;
            char localIp[32]; /* local address to bind; empty means any */
            uint16_t localPort; /* 0 means any */
            int32_t timeoutMs; /* default reply time-out of commands */
        } net;
    };
} ConnectParam;

typedef struct PropertyOption {
    char text[128];
    int32_t value;
} PropertyOption;

/* One module setting: 26744 bytes. */
typedef struct PropertyItem {
    int32_t id;
    char name[32];
    int32_t kind; /* QVWL_KIND_* */
    char value[128];
    char unit[16];
    int32_t readonly;
    char desc[128];
    double min;
    double max;
    PropertyOption options[QVWL_MAX_OPTIONS];
    int32_t optionCount;
} PropertyItem;

typedef struct AdHocParam {
    int32_t enable;
    int32_t option;
} AdHocParam;

typedef struct RouteTable {
    uint8_t count;
    uint16_t hops[20]; /* host byte order */
} RouteTable;

typedef struct NearNetworkInfo {
    uint16_t network;
    uint16_t panId;
    int32_t channel;
    int32_t rssi;
    int32_t allowJoin;
} NearNetworkInfo;

typedef struct SecretKeyParam {
    uint8_t keyType;
    uint8_t key[16];
} SecretKeyParam;

typedef struct TopologyNeighbour {
    uint16_t address;
    uint8_t lqi;
} TopologyNeighbour;

typedef struct TopologyNode {
    uint16_t address;
    uint8_t nodeInfo;
    uint32_t neighbourCount;
    TopologyNeighbour neighbours[100];
} TopologyNode;

typedef struct GroupList {
    uint16_t groups[100];
    int32_t count;
} GroupList;

typedef struct BlacklistEntry {
    uint16_t first;
    uint16_t second;
} BlacklistEntry;

typedef struct BlacklistTable {
    BlacklistEntry entries[1000];
    int32_t count;
} BlacklistTable;

typedef struct WhitelistTable {
    uint8_t entries[1000][8];
    int32_t count;
} WhitelistTable;

/* Byte callback: direction 1 = just written to the module, 0 = just received. */
typedef void (*RWCallback)(const uint8_t* data, uint32_t length, uint32_t direction);

/* Transfer progress: the argument holds the bits of a 32-bit float, the fraction done
 * (the sender's last report may exceed 1.0). */
typedef void (*ProgressCallback)(uint32_t fractionBits);

/* ---- Link and raw I/O ---------------------------------------------------------- */

/* Replaces the current link with a new one of param->type and opens it. A failed open
 * leaves the new, unopened link in place (QVWL_IsConnected then answers 0) and error 2,
 * as does an unknown link type (which leaves no link). */
QVWL_API int QVWL_ConnectDev(const ConnectParam* param);
/* Forgets the loaded state of the local ZigBee and LoRa modules and closes the link. */
QVWL_API int QVWL_DisConnectDev(void);
QVWL_API int QVWL_IsConnected(void);
/* One chunk of received bytes (at most capacity; the rest of that chunk is dropped,
 * except that a capacity of 1 takes one byte and keeps the rest). A time-out is not a
 * failure: it returns 1 with *received = 0. No link, or a closed one: error 2. */
QVWL_API int QVWL_Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs);
/* Writes the bytes and empties the receive queue. No link, or a closed one: error 2. */
QVWL_API int QVWL_Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs);
QVWL_API int QVWL_RegisterRWCb(RWCallback callback);
QVWL_API int QVWL_GetLastError(void);
/* Writes the data and reads one chunk back: 1 when it equals the data. */
QVWL_API int QVWL_LoopbackTest(const uint8_t* data, uint32_t length, uint32_t timeoutMs);

/* ---- Registry and configuration -------------------------------------------------- */

QVWL_API int QVWL_GetLocalDev(int devType); /* 1..3, or 0 with error 3 */
QVWL_API int QVWL_GetSimulateDev(int devType); /* 11..13, or 0 with error 3 */
QVWL_API int QVWL_LoadInfo(int handle);
QVWL_API int QVWL_GetPropertyCount(int handle); /* -1 on failure */
/* The index-th property in ascending id order. */
QVWL_API int QVWL_GetPropertyByIndex(int handle, int index, PropertyItem* item);
QVWL_API int QVWL_GetPropertyById(int handle, int id, PropertyItem* item);
/* Stores the record under item->id; nothing is sent until QVWL_SubmitInfo. */
QVWL_API int QVWL_SetProperty(int handle, const PropertyItem* item);
QVWL_API int QVWL_SubmitInfo(int handle);
QVWL_API int QVWL_ResetToDefault(int handle);
QVWL_API int QVWL_ResetDev(int handle);
QVWL_API int QVWL_UpgradeDev(int handle, const char* path, ProgressCallback progress);
QVWL_API int QVWL_BackupDev(int handle, const char* path, ProgressCallback progress);
QVWL_API int QVWL_RestoreDev(int handle, const char* path, ProgressCallback progress);

/* ---- Remote devices ---------------------------------------------------------------- */

/* Returns the number of newly registered devices (see QVWL_GetSerchedRemoteDev), or -1. */
QVWL_API int QVWL_SearchRemoteDev(int devType, int channel, int airRate, int timeoutMs);
QVWL_API int QVWL_GetSerchedRemoteDev(int index); /* handle, or 0 */
/* Returns the new handle, or 0 (error 4 when that address and channel is taken). */
QVWL_API int QVWL_ManualAddRemoteDev(int devType, int shortAddr, int channel, int airRate);
QVWL_API int QVWL_IsRemoteDev(int handle);
/* Local and simulated handles cannot be deleted. */
QVWL_API int QVWL_DeleteRemoteDev(int handle);
QVWL_API int QVWL_DeleteAllRemoteDev(void); /* returns the number deleted */

/* ---- Network and data operations on one device ------------------------------------- */

QVWL_API int QVWL_SetAdHocNetwork(int handle, const AdHocParam* param);
QVWL_API int QVWL_GetAdHocNetwork(int handle, AdHocParam* param);
QVWL_API int QVWL_SetRecvWithSrcAddr(int handle, int enable);
QVWL_API int QVWL_GetRecvWithSrcAddr(int handle, int* enable);
QVWL_API int QVWL_SetSendWithDestAddr(int handle, int enable);
QVWL_API int QVWL_GetSendWithDestAddr(int handle, int* enable);
QVWL_API int QVWL_SetPasswordEnable(int handle, int enable);
/* The switch cached by the last QVWL_LoadInfo or QVWL_SetPasswordEnable (no traffic).
 * When the load could not read it (the load itself still succeeds, leaving error 5),
 * the state is unknown: *enable is 0 and the call fails with error 5. */
QVWL_API int QVWL_GetPasswordEnable(int handle, int* enable);
QVWL_API int QVWL_Login(int handle, const char* password);
QVWL_API int QVWL_GetLogined(int handle, int* logined);
/* Returns the number of networks found, or -1. */
QVWL_API int QVWL_SearchNearNetwork(int handle, int channelMask, int timePerChannelMs);
/* 1 copied, 0 failed, -1 unknown handle. */
QVWL_API int QVWL_GetNearNetworkByIndex(int handle, int index, NearNetworkInfo* info);
QVWL_API int QVWL_TmpSetDestAddr(int handle, uint16_t address);
QVWL_API int QVWL_TmpRestoreDestAddr(int handle);
QVWL_API int QVWL_GetDeviceRssi(int handle, int* first, int* second, int timeoutMs);
QVWL_API int QVWL_SetDeviceSecretKey(int handle, const SecretKeyParam* key);
QVWL_API int QVWL_GetDeviceSecretKey(int handle, SecretKeyParam* key);
QVWL_API int QVWL_AlterDeviceGroup(int handle, int operation, int group, GroupList* list);
QVWL_API int QVWL_SetBlacklistEnable(int handle, int enable);
QVWL_API int QVWL_GetBlacklistEnable(int handle, int* enable);
QVWL_API int QVWL_AlterBlacklist(int handle, int operation, int first, int second, BlacklistTable* table);
QVWL_API int QVWL_SetWhitelistEnable(int handle, int enable);
QVWL_API int QVWL_GetWhitelistEnable(int handle, int* enable);
QVWL_API int QVWL_AlterWhitelist(int handle, int operation, const uint8_t* entry8, WhitelistTable* table);

/* ---- Operations of the local device of a type (ZigBee and LoRa only) --------------- */

QVWL_API int QVWL_DetectRouteTable(int devType, uint16_t target, RouteTable* table);
QVWL_API int QVWL_DetectRouteTableLocal(int devType, uint16_t target, RouteTable* table);
QVWL_API int QVWL_SetRouteTable(int devType, uint16_t target, const RouteTable* table);
QVWL_API int QVWL_SendUnicast(int devType, uint16_t address, const uint8_t* data, int length);
QVWL_API int QVWL_SendBroadcast(int devType, const uint8_t* data, int length);

/* ---- Topology (the local ZigBee module) -------------------------------------------- */

QVWL_API int QVWL_SearchTopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count);
/* *status: 0 found, 1 not found. */
QVWL_API int QVWL_SearchTopologyByAddr(uint16_t address, TopologyNode* node, int timeoutMs, int* status);
/* May be called from another thread: asks a running topology search to stop. */
QVWL_API int QVWL_StopGetTopology(void);

#endif /* RADIOCORE_H */
