#pragma once

struct CUiRegistries;

// The firmware upgrade dialog.
void RegisterFirmwareTool(CUiRegistries& registries);
