/*
 * Lists the Ethernet devices that answer a search and prints their settings.
 *
 *   lansetup_list_devices [TARGET ...]
 *
 * TARGET is a device address or a broadcast address; without one the loopback
 * broadcast address 127.255.255.255 is searched, which reaches every device the
 * gateway simulator plays:
 *
 *   gatewaysim &
 *   lansetup_list_devices
 */
#include "LanSetup.h"

#include <stdio.h>
#include <string.h>

static const char* const kIdentity[] = { "DEV_TYPE", "IP", "MAC", "FIRMWARE_VER", "TCP_CFG_PORT", NULL };

/* Settings shown per family (the password is never printed). */
static const char* const kClassicGateway[]
    = { "NAME", "MASK", "GATEWAY", "WEB_PORT", "CAN1_CAN_ENABLE", "CAN1_BAUD", "CAN1_WORK_PORT", NULL };
static const char* const kConverter[] = { "NAME", "MASK", "GATEWAY", "C1_OP", "C1_BAUD", "C1_DATAB", "C1_STOPB",
    "C1_PARITY", "C1_DST_IP1", "C1_DST_PORT1", NULL };

static const char* modelName(int type)
{
    switch (type) {
    case NX_TYPE_PLX_310_RL: return "PLX-310RL";
    case NX_TYPE_BEEGW_410D_V: return "BEEGW-410D-V";
    case NX_TYPE_PLX_310_RA: return "PLX-310RA";
    case NX_TYPE_BRIXAFDN: return "BRIXAFDN-200V";
    case NX_TYPE_BRIXA_4C_V: return "BRIXA-4C-V";
    case NX_TYPE_BRIXA_8C_V: return "BRIXA-8C-V";
    case NX_TYPE_BRIXA_2C_V: return "BRIXA-2C-V";
    case NX_TYPE_BRIXA_C_V: return "BRIXA-C-V";
    default: return "other";
    }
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
    int i;
    if (argc < 2) {
        if (NX_SearchDevice(1000, "127.255.255.255") != NX_RESULT_SUCCESS)
            fprintf(stderr, "search failed\n");
    }
    for (i = 1; i < argc; ++i) {
        if (NX_SearchDevice(1000, argv[i]) != NX_RESULT_SUCCESS)
            fprintf(stderr, "search of %s failed\n", argv[i]);
    }
    printf("%d device(s) found\n", NX_GetDeviceCount());
    for (i = 0; i < NX_GetDeviceCount(); ++i) {
        NX_HANDLE device = NX_GetDeviceAt(i);
        int type = typeOf(device);
        int result;
        printf("\n[%d] %s\n", i + 1, modelName(type));
        printProperties(device, kIdentity);
        result = NX_LoadInfo(device);
        if (result != NX_RESULT_SUCCESS) {
            printf("    (settings not loaded: result %d)\n", result);
            continue;
        }
        printProperties(device,
            type == NX_TYPE_PLX_310_RA || type == NX_TYPE_PLX_310_RL || type == NX_TYPE_BEEGW_410D_V ? kConverter
                                                                                                     : kClassicGateway);
    }
    NX_ClearDevice();
    return 0;
}
