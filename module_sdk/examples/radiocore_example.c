/*
 * radiocore_example: read and change a module's settings through RadioCore.
 *
 *   radiocore_example                      list the simulated devices' settings
 *   radiocore_example PORT [TYPE]          connect to PORT (e.g. /tmp/radio0), load
 *                                          the local module of TYPE (1 ZigBee,
 *                                          2 LoRa, 3 TRM57x; default 1) and list it
 *   radiocore_example PORT TYPE NAME       ... and change its device name to NAME
 */
#include "RadioCore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static PropertyItem item; /* large: kept off the stack */

static void list(int handle)
{
    int count = QVWL_GetPropertyCount(handle);
    for (int i = 0; i < count; ++i) {
        if (QVWL_GetPropertyByIndex(handle, i, &item))
            printf("  %2d %-26s %-28s %s%s\n", item.id, item.name, item.value, item.unit,
                   item.readonly ? " (read-only)" : "");
    }
}

static int fail(const char* what)
{
    fprintf(stderr, "%s failed: error %d\n", what, QVWL_GetLastError());
    return 1;
}

static int rename_module(int handle, const char* name)
{
    if (!QVWL_GetPropertyById(handle, 2, &item))
        return fail("reading the device name");
    snprintf(item.value, sizeof(item.value), "%s", name);
    if (!QVWL_SetProperty(handle, &item))
        return fail("setting the device name");
    if (!QVWL_SubmitInfo(handle))
        return fail("writing the configuration");
    if (!QVWL_LoadInfo(handle))
        return fail("reloading");
    printf("device name is now \"%s\"\n", QVWL_GetPropertyById(handle, 2, &item) ? item.value : "?");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        static const char* names[] = {"ZigBee", "LoRa", "TRM57x"};
        for (int type = 1; type <= 3; ++type) {
            printf("simulated %s device (handle %d):\n", names[type - 1], QVWL_GetSimulateDev(type));
            list(QVWL_GetSimulateDev(type));
        }
        return 0;
    }
    int type = argc > 2 ? atoi(argv[2]) : QVWL_DEV_ZIGBEE;
    ConnectParam param;
    memset(&param, 0, sizeof(param));
    param.type = QVWL_LINK_SERIAL;
    for (size_t i = 0; i < 31 && argv[1][i]; ++i)
        param.serial.portName[i] = (char16_t)(unsigned char)argv[1][i];
    param.serial.baudRate = 115200;
    param.serial.dataBits = 8;
    param.serial.timeoutMs = 2000;
    param.serial.charTimeoutMs = 20;
    if (!QVWL_ConnectDev(&param))
        return fail("opening the port");
    int handle = QVWL_GetLocalDev(type);
    if (!QVWL_LoadInfo(handle))
        return fail("loading the module");
    printf("local module on %s:\n", argv[1]);
    list(handle);
    int rc = argc > 3 ? rename_module(handle, argv[3]) : 0;
    QVWL_DisConnectDev();
    return rc;
}
