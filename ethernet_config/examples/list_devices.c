/*
 * Lists the Ethernet devices that answer a search and prints their settings.
 *
 *   lansetup_list_devices [TARGET ...] [--cloud HOST PORT USER]
 *
 * TARGET is a device address or a broadcast address; without one the loopback
 * broadcast address 127.255.255.255 is searched, which reaches every device the
 * gateway simulator plays:
 *
 *   gatewaysim &
 *   lansetup_list_devices
 *
 * --cloud logs in to the cloud (password from the environment variable
 * LANSETUP_CLOUD_PASSWORD) and lists the cloud devices too; it needs the cloud
 * library (libCloudAgent.so) beside libLanSetup.so or on LD_LIBRARY_PATH.
 */
#include "LanSetup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* const kIdentity[] = { "DEV_TYPE", "IP", "MAC", "FIRMWARE_VER", "TCP_CFG_PORT", NULL };

/* Settings shown per family (the password is never printed). */
static const char* const kClassicGateway[]
    = { "NAME", "MASK", "GATEWAY", "WEB_PORT", "CAN1_CAN_ENABLE", "CAN1_BAUD", "CAN1_WORK_PORT", NULL };
static const char* const kConverter[] = { "NAME", "MASK", "GATEWAY", "C1_OP", "C1_BAUD", "C1_DATAB", "C1_STOPB",
    "C1_PARITY", "C1_DST_IP1", "C1_DST_PORT1", NULL };

static const char* const kCanFdGateway[]
    = { "NAME", "CAN1_CAN_ENABLE", "CAN1_NBAUD", "CAN1_DBAUD", "CAN1_BAUD_CUSTOM", "GENNIC_IP", NULL };
static const char* const kCanFd4Gateway[]
    = { "NAME", "DEV_MODEL", "FPGA_VER", "CAN1_NBAUD", "CAN1_DBAUD", "CAN4_NBAUD", "GENNIC_IP", NULL };
static const char* const kWifiGateway[]
    = { "NAME", "CAN1_NBAUD", "CAN1_DBAUD", "CAN1_BAUD_CUSTOM", "NIC_IP", "WIFI_SSID", NULL };
static const char* const kBluetoothGateway[]
    = { "NAME", "CAN1_NBAUD", "CAN1_DBAUD", "CAN2_NBAUD", "BLUE_SCAN_DEVS_KEY", "USB_COM_BAUDRATE", NULL };

/* Cloud records (see the cloud login command in LanSetup.h). */
#define CLOUD_LOGIN_SIZE 516
#define CLOUD_LIST_SIZE 42732
#define CLOUD_ENTRY_SIZE 426
#define CLOUD_MODEL_OFFSET 196 /* in an entry: 4 + the record's offset 196 - 4 */

static const char* modelName(int type)
{
    switch (type) {
    case NX_TYPE_PLX_310_RL: return "PLX-310RL";
    case NX_TYPE_BEEGW_410D_V: return "BEEGW-410D-V";
    case NX_TYPE_PLX_310_RA: return "PLX-310RA";
    case NX_TYPE_BRIXAFDN: return "BRIXAFDN-200V";
    case NX_TYPE_BRIXAWIFI: return "BRIXAWIFI";
    case NX_TYPE_BRIXAFDN_400V: return "BRIXAFDN-400V";
    case NX_TYPE_BRIXABLUE: return "BRIXABLUE";
    case NX_TYPE_BRIXA_4C_V: return "BRIXA-4C-V";
    case NX_TYPE_BRIXA_8C_V: return "BRIXA-8C-V";
    case NX_TYPE_BRIXA_2C_V: return "BRIXA-2C-V";
    case NX_TYPE_BRIXA_C_V: return "BRIXA-C-V";
    default: return "other";
    }
}

static const char* const* settingsOf(int type)
{
    switch (type) {
    case NX_TYPE_PLX_310_RA:
    case NX_TYPE_PLX_310_RL:
    case NX_TYPE_BEEGW_410D_V: return kConverter;
    case NX_TYPE_BRIXAFDN: return kCanFdGateway;
    case NX_TYPE_BRIXAFDN_400V: return kCanFd4Gateway;
    case NX_TYPE_BRIXAWIFI: return kWifiGateway;
    case NX_TYPE_BRIXABLUE: return kBluetoothGateway;
    default: return kClassicGateway;
    }
}

static void putText(unsigned char* record, size_t offset, const char* text)
{
    strncpy((char*)record + offset, text, 127);
}

/* Logs in to the cloud and lists its devices; returns how many were added. */
static int addCloudDevices(const char* host, int port, const char* user)
{
    static unsigned char login[CLOUD_LOGIN_SIZE];
    static unsigned char list[CLOUD_LIST_SIZE];
    const char* password = getenv("LANSETUP_CLOUD_PASSWORD");
    unsigned short port16 = (unsigned short)port;
    int result, count, i;
    memset(login, 0, sizeof(login));
    putText(login, 0, host);
    memcpy(login + 128, &port16, 2);
    putText(login, 260, user);
    putText(login, 388, password ? password : "");
    result = NX_ExecCmd(NX_CMD_CLOUD_LOGIN, NULL, login, list, 0, 0, 0);
    if (result != NX_RESULT_SUCCESS) {
        fprintf(stderr, "cloud login failed: result %d\n", result);
        return 0;
    }
    memcpy(&count, list + 128, 4);
    for (i = 0; i < count; ++i) {
        const unsigned char* entry = list + 132 + (size_t)i * CLOUD_ENTRY_SIZE;
        NX_HANDLE device = NX_AddDevice(NX_TYPE_CLOUD);
        ConnectParams params;
        memset(&params, 0, sizeof(params));
        params.kind = NX_CONNECT_CLOUD;
        memcpy(params.port, entry, 4);
        result = NX_Connect(device, &params);
        if (result != NX_RESULT_SUCCESS) {
            fprintf(stderr, "cloud device %.64s: connect failed, result %d\n", entry + CLOUD_MODEL_OFFSET, result);
            NX_DeleteDevice(device);
        }
    }
    return count;
}

static void printProperties(NX_HANDLE device, const char* const* names)
{
    PropertyRecord record;
    for (; *names; ++names) {
        if (NX_GetProperty(device, *names, &record) == NX_RESULT_SUCCESS)
            printf("    %-16s %s\n", record.name, record.value);
    }
}

static int typeOf(NX_HANDLE device)
{
    PropertyRecord record;
    int type = 0;
    if (NX_GetProperty(device, "DEV_TYPE", &record) == NX_RESULT_SUCCESS)
        sscanf(record.value, "%d", &type);
    return type;
}

int main(int argc, char** argv)
{
    int i, targets = 0;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--cloud") == 0) {
            if (i + 3 >= argc) {
                fprintf(stderr, "usage: lansetup_list_devices [TARGET ...] [--cloud HOST PORT USER]\n");
                return 2;
            }
            i += 3;
            continue;
        }
        ++targets;
        if (NX_SearchDevice(1000, argv[i]) != NX_RESULT_SUCCESS)
            fprintf(stderr, "search of %s failed\n", argv[i]);
    }
    if (targets == 0 && NX_SearchDevice(1000, "127.255.255.255") != NX_RESULT_SUCCESS)
        fprintf(stderr, "search failed\n");
    for (i = 1; i + 3 < argc; ++i) {
        if (strcmp(argv[i], "--cloud") == 0)
            addCloudDevices(argv[i + 1], atoi(argv[i + 2]), argv[i + 3]);
    }
    printf("%d device(s) found\n", NX_GetDeviceCount());
    for (i = 0; i < NX_GetDeviceCount(); ++i) {
        NX_HANDLE device = NX_GetDeviceAt(i);
        int type = typeOf(device);
        int result;
        printf("\n[%d] %s\n", i + 1, modelName(type));
        /* Loading first: it refreshes the identity, the only source of it for a
           cloud device, which no search has found. */
        result = NX_LoadInfo(device);
        printProperties(device, kIdentity);
        if (result != NX_RESULT_SUCCESS) {
            printf("    (settings not loaded: result %d)\n", result);
            continue;
        }
        printProperties(device, settingsOf(type));
    }
    NX_ClearDevice();
    return 0;
}
