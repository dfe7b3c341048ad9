#pragma once

struct CUiRegistries;

// The self-organising network dialog.
void RegisterSelfNetworkTool(CUiRegistries& registries);
