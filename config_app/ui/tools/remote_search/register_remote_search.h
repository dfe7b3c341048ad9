#pragma once

struct CUiRegistries;

// The remote search: finds the modules of the network over the air, or adds one by hand.
void RegisterRemoteSearchTool(CUiRegistries& registries);
