#pragma once

// RadioCore property ids that have a fixed meaning in the program (the rest are
// shown as RadioCore describes them). Code and tests take them from here.
enum PropertyId : int {
    PROP_DEV_TYPE = 0, // an option list whose option value gives the work type
    PROP_FIRMWARE_VERSION = 1,
    PROP_DEV_NAME = 2,
    PROP_PASSWORD = 3, // shown masked
    PROP_CHANNEL = 6, // option texts "Channel-%d(%dMHz)"
    PROP_PAN_ID = 7, // network id
    PROP_MY_ADDR = 8, // module address
    PROP_SEND_MODE_TRANSMIT = 23,
    PROP_CHANNEL_KR650VA = 47, // the channel of LoRa modules
    PROP_CHANNEL_TRM57X = 48, // the channel of TRM57x modules
    PROP_LAST_KNOWN = 53, // ids above are unknown to the program
};

// The channel properties in the order they are looked for; the first present counts.
constexpr PropertyId kChannelProperties[] = { PROP_CHANNEL, PROP_CHANNEL_KR650VA, PROP_CHANNEL_TRM57X };
