#pragma once

struct CUiRegistries;

// The Ethernet page's dialogs: the network adapter binding and the gateway configuration.
void RegisterGatewayTools(CUiRegistries& registries);
