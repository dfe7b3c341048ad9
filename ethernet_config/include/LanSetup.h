/*
 * LanSetup: find and configure the maker's Ethernet devices (CAN-Ethernet and
 * CAN FD gateways, serial-Ethernet converters, the ZigBee-Ethernet gateway).
 *
 * Handles
 *   A device is reached through an opaque NX_HANDLE, obtained from the device list
 *   (NX_SearchDevice + NX_GetDeviceAt) or from NX_AddDevice. A handle is valid exactly
 *   while the device is listed; every call checks it against the list before using it,
 *   so a stale or made-up value is rejected (result 2), never dereferenced.
 *
 * Results
 *   Calls that return a status return one of the NX_RESULT_* codes; 0 is success.
 *   NX_GetDeviceCount, NX_GetDeviceAt, NX_AddDevice and NX_IsConnected return a count,
 *   a handle or a truth value instead, as documented below.
 *
 * Properties
 *   Settings cross the boundary as named texts in a PropertyRecord (name at most 63
 *   characters, value at most 511, both NUL-terminated). Values are decimal numbers,
 *   dotted IPv4 addresses, MAC addresses "AA:BB:CC:DD:EE:FF" or free text. Every device
 *   answers the identity names IP, MAC, DEV_TYPE, FIRMWARE_VER, HARDWARE_VER,
 *   SERIES_NUM, IP_MODE, TCP_CFG_PORT, CLOUD_SN and NAME; the other names depend on
 *   the device family and are filled by NX_LoadInfo.
 *
 * Threads
 *   The library starts no threads. Calls run on the caller's thread and the caller
 *   serialises them, with one exception: NX_ExecCmd(NX_CMD_STOP, handle, ...) may be
 *   called from a second thread while a device operation (load, submit, reset,
 *   upgrade) runs on the first; that operation then ends with NX_RESULT_STOPPED
 *   within a few 10 ms slices. A search cannot be stopped.
 *
 * Buffers and texts
 *   The caller owns every record and buffer it passes; the library never returns
 *   memory to free. Texts are UTF-8. Texts read from caller records are bounded by
 *   their fields, so an unterminated field is never read past its end.
 *
 * Network
 *   Devices answer on UDP 8800 (search), UDP 8801 (stream configuration), UDP 8810
 *   (converter factory reset), TCP 6854 (firmware upload) and the converter's TCP
 *   configuration port. NX_CMD_BIND_IP makes every socket created afterwards bind its
 *   local end to one address (useful on machines with several network adapters).
 *
 * Cloud
 *   Cloud-managed CAN FD gateways are reached through the maker's cloud library, loaded
 *   with dlopen("libCloudAgent.so") at the first cloud call (NX_CMD_CLOUD_LOGIN,
 *   NX_CMD_CLOUD_LOGOUT, NX_Connect of an NX_TYPE_CLOUD device) and searched for the
 *   usual way: LD_LIBRARY_PATH, then the folder of libLanSetup.so itself (its
 *   RUNPATH), then the system's library folders. The load is tried once per process;
 *   without the library, or when one of its twelve KC_ entry points is missing, every
 *   cloud call answers NX_RESULT_CLOUD_UNAVAILABLE and everything else works as usual.
 *
 * Log
 *   The library appends diagnostics to "LanSetup.log" in the current directory
 *   (emptied when it grows past 50,000,000 bytes). Passwords never appear in it.
 */
#ifndef LANSETUP_H
#define LANSETUP_H

#include <stdint.h>

#if defined(__cplusplus)
#define NX_EXTERN_C extern "C"
#else
#define NX_EXTERN_C
#endif

#if defined(LANSETUP_BUILDING)
#define NX_API NX_EXTERN_C __attribute__((visibility("default")))
#else
#define NX_API NX_EXTERN_C
#endif

/* Result codes. */
#define NX_RESULT_SUCCESS 0
#define NX_RESULT_INTERNAL 1 /* internal error, or a failure with no specific code */
#define NX_RESULT_PARAMETER 2 /* null pointer, unknown handle, wrong connection kind */
#define NX_RESULT_COMMUNICATION 3 /* socket, send, receive or TCP connect failed */
#define NX_RESULT_NOT_CONNECTED 4 /* the device has no open link */
#define NX_RESULT_RESPONSE_FAILED 5 /* no or wrong reply, or the device reported a failure */
#define NX_RESULT_MODEL_UNSUPPORTED 6 /* cloud device of an unknown model */
#define NX_RESULT_NOT_LOADED 7 /* submit before load */
#define NX_RESULT_NO_PROPERTY 8 /* the device has no property of that name */
#define NX_RESULT_PASSWORD 9 /* password wrong or missing */
#define NX_RESULT_PARSE 10 /* device data could not be parsed */
#define NX_RESULT_UNSUPPORTED 11 /* operation not supported by this device */
#define NX_RESULT_UPGRADE_FILE 12 /* firmware image refused (empty or failed its check) */
#define NX_RESULT_SERIAL_OPEN 13 /* serial port could not be opened */
#define NX_RESULT_STOPPED 14 /* ended by NX_CMD_STOP */
#define NX_RESULT_CLOUD_UNAVAILABLE 51 /* cloud library missing or incomplete */
#define NX_RESULT_CLOUD_ERROR_2 52
#define NX_RESULT_CLOUD_ERROR_4 53
#define NX_RESULT_CLOUD_ERROR_3 54

/* Device type codes (only the low 8 bits count). */
#define NX_TYPE_PLX_310_RL 34
#define NX_TYPE_PLX_310_RA 37
#define NX_TYPE_BEEGW_410D_V 51 /* served like NX_TYPE_PLX_310_RL */
#define NX_TYPE_BRIXAFDN 96
#define NX_TYPE_BRIXAWIFI 100
#define NX_TYPE_BRIXAFDN_400V 106
#define NX_TYPE_BRIXABLUE 112
#define NX_TYPE_BRIXA_4C_V 128
#define NX_TYPE_BRIXA_8C_V 136
#define NX_TYPE_BRIXA_2C_V 144
#define NX_TYPE_BRIXA_C_V 160
#define NX_TYPE_CLOUD 238

/* NX_ExecCmd commands handled by the library itself. */
#define NX_CMD_BIND_IP 0 /* data: dotted IPv4 text to bind every new socket to */
#define NX_CMD_CLEAR_BIND_IP 1 /* back to the system's choice of local address */
#define NX_CMD_STOP 6 /* handle: the device whose running operation should end */
#define NX_CMD_CLOUD_LOGIN 51
#define NX_CMD_CLOUD_LOGOUT 52

/* Connection kinds of ConnectParams.kind; any other value means UDP. */
#define NX_CONNECT_SERIAL 2
#define NX_CONNECT_CLOUD 3

typedef void* NX_HANDLE;

/* One property crossing the boundary (576 bytes). */
typedef struct PropertyRecord {
    char name[64]; /* NUL-terminated, at most 63 characters */
    char value[512]; /* NUL-terminated, at most 511 characters */
} PropertyRecord;

/* Argument of NX_Connect (56 bytes, little-endian). Only the JSON-protocol and cloud
 * devices use it; stream-protocol devices are always reached by UDP. */
typedef struct ConnectParams {
    int32_t kind; /* NX_CONNECT_SERIAL, NX_CONNECT_CLOUD, anything else: UDP */
    char port[32]; /* serial: port path such as "/dev/ttyUSB0"; cloud: bytes 0-3 hold the device id */
    int32_t baudRate; /* serial */
    int32_t byteSize; /* serial: 5 to 8 */
    int32_t stopBits; /* serial: 1 one, 2 two, 3 one and a half */
    int32_t parity; /* serial: 0 none, 1 odd, 2 even, 3 mark, 4 space */
    int32_t timeoutMs; /* serial read/write time-out */
} ConnectParams;

/* Data of NX_ExecCmd command 3 of the CAN FD gateways: the device log text read by
 * command 2 is copied into `buffer`, at most `capacity` characters (terminated only
 * when it is shorter). */
typedef struct NX_LogBuffer {
    char* buffer;
    int32_t capacity;
} NX_LogBuffer;

/* Upgrade progress: the user value given to NX_Upgrade and the progress in percent.
 * Called on the thread that called NX_Upgrade. */
typedef void (*NX_ProgressCallback)(int userValue, float percent);

/* Sends one search request (UDP port 8800) to `target` (dotted IPv4; null or empty:
 * "255.255.255.255") and lists every device that answers within timeoutMs. Always
 * waits the whole time-out. Devices already listed stay listed and are not repeated.
 * A listed device holds no socket: its UDP link is made when it is first used (load,
 * submit, reset...), bound as NX_CMD_BIND_IP says then, and closed when the device is
 * deleted, so a search may list many more devices than the process may open files.
 * Returns 0, or 3 when the request could not be sent. */
NX_API int NX_SearchDevice(int timeoutMs, const char* target);

/* Number of listed devices. */
NX_API int NX_GetDeviceCount(void);

/* Handle of the device at `index` (0-based), or 0 when out of range. */
NX_API NX_HANDLE NX_GetDeviceAt(int index);

/* Destroys every listed device; their handles become invalid. Returns 0. */
NX_API int NX_ClearDevice(void);

/* Creates and lists a device of `typeCode` with empty identity; returns its handle,
 * or 0 for an unknown type. Stream-protocol devices made so have no link. */
NX_API NX_HANDLE NX_AddDevice(int typeCode);

/* Unlists and destroys the device. Returns 0, or 2 for an unknown handle. */
NX_API int NX_DeleteDevice(NX_HANDLE handle);

/* Opens the device's link as `params` says (JSON-protocol and cloud devices).
 * Returns 0 or a result code; 2 when params is null. */
NX_API int NX_Connect(NX_HANDLE handle, const ConnectParams* params);

/* Closes the device's link. (The name is spelled so.) */
NX_API int NX_Disonnect(NX_HANDLE handle);

/* 1 when the handle is listed and its device has a usable link (or, found by a
 * search and not used yet, will make one when used), else 0. */
NX_API int NX_IsConnected(NX_HANDLE handle);

/* Reads the whole configuration from the device into its property list. */
NX_API int NX_LoadInfo(NX_HANDLE handle);

/* Copies the property `name` into `record` (value cut to 511 characters). `name`
 * may point into `record` itself. Returns 0, 8 for an unknown name, 2 for null
 * pointers or an unknown handle. */
NX_API int NX_GetProperty(NX_HANDLE handle, const char* name, PropertyRecord* record);

/* Records a changed property (name and value of `record`) for the next
 * NX_SubmitInfo. Nothing is sent. Returns 0, or 2. */
NX_API int NX_SetProperty(NX_HANDLE handle, const PropertyRecord* record);

/* Sends the changed properties to the device and restarts it; the list of changes
 * is emptied whatever the outcome. Needs a preceding NX_LoadInfo (else 7). */
NX_API int NX_SubmitInfo(NX_HANDLE handle, const char* password);

/* Restarts the device. */
NX_API int NX_Reset(NX_HANDLE handle, const char* password);

/* Restores the device's factory settings. */
NX_API int NX_FactoryReset(NX_HANDLE handle, const char* password);

/* Sends a firmware image (the caller keeps it). `progress` may be null. Returns 0,
 * 12 for a null, empty or negative-length image, or a result code. CAN FD gateway
 * images start with a 24-byte header (CD AB, the device type, the payload length
 * and the payload's MD5) that must match, else 12 before anything is sent. */
NX_API int NX_Upgrade(NX_HANDLE handle, const uint8_t* image, int length, const char* password,
    NX_ProgressCallback progress, int userValue);

/* Library and device commands. The three integer arguments are pointer-sized
 * (intptr_t) on this platform; the command itself is an int.
 *   NX_CMD_BIND_IP        data: dotted IPv4 text (null clears); applies to sockets
 *                         created afterwards, the search socket included. Returns 0.
 *   NX_CMD_CLEAR_BIND_IP  returns 0.
 *   NX_CMD_STOP           handle: a listed device (others are ignored); may come from a
 *                         second thread while that device's operation runs. Returns 0.
 *   NX_CMD_CLOUD_LOGIN    data: login record (516 bytes: host[128], port u16, second
 *                         host[128], second port u16, user[128], password[128]);
 *                         data2: device list record (42,732 bytes: header[128], count
 *                         u32 (at most 100), then 426-byte entries); 2 when either is
 *                         null; NX_RESULT_CLOUD_UNAVAILABLE without the cloud library.
 *                         A listed device is used through NX_AddDevice(NX_TYPE_CLOUD)
 *                         and NX_Connect with kind NX_CONNECT_CLOUD and its id (the
 *                         entry's first 4 bytes) in port[0..3].
 *   NX_CMD_CLOUD_LOGOUT   returns 0 whatever the cloud answers;
 *                         NX_RESULT_CLOUD_UNAVAILABLE without the cloud library.
 *   anything else         needs a listed handle (else 11) and goes to the device, which
 *                         returns 11 for commands it does not know.
 *
 * Commands of the CAN FD gateways (the password is sent as its MD5 digest):
 *   BRIXAFDN (96) and BRIXAFDN-400V (106)
 *     2    reads the device log; data: int* receiving its length + 1
 *     3    copies the log read by 2; data: NX_LogBuffer*
 *     4    clears the device log; data: password text
 *     5    cloud connection state; data: int* receiving it
 *     100  (96 only) service switch; data non-null: on
 *   BRIXAFDN-400V service commands 100 to 115: data is a text (103, 104, 113; at most
 *     1,023 characters), an int* receiving one byte (106, 108, 110, 112), or a char
 *     buffer with its capacity passed as data2 (115).
 *   BRIXAWIFI (100)
 *     100  data non-null: on;  101  production test, data non-null: on
 *     102  state query; data: reply time-out in ms, data2: int* receiving the state
 *   Cloud devices (238): 2 and 3 as above, through the cloud library.
 *   BRIXABLUE (112)
 *     7    connect a Bluetooth master; data: text, data2: reply time-out in ms,
 *          arg1: int* receiving the answer
 *     8    disconnect a Bluetooth master; data: text */
NX_API int NX_ExecCmd(
    int command, NX_HANDLE handle, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3);

#endif /* LANSETUP_H */
