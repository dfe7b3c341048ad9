#pragma once

struct CUiRegistries;

// The nearby networks: lists the networks around the module and joins one.
void RegisterNearNetworksTool(CUiRegistries& registries);
