/*
 * A program built against RadioCore that lives in a folder without descriptor
 * files: it must still show settings, from the files beside the library.
 */
#include "RadioCore.h"

#include <stdio.h>

int main(void)
{
    int zigbee = QVWL_GetPropertyCount(QVWL_GetSimulateDev(QVWL_DEV_ZIGBEE));
    int lora = QVWL_GetPropertyCount(QVWL_GetSimulateDev(QVWL_DEV_LORA));
    printf("settings of the simulated devices: ZigBee %d, LoRa %d\n", zigbee, lora);
    return zigbee > 0 && lora > 0 ? 0 : 1;
}
