#pragma once

struct CUiRegistries;

// The device tree pane (window 106).
void RegisterDeviceTreePane(CUiRegistries& registries);
