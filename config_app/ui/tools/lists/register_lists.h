#pragma once

struct CUiRegistries;

// The group, black list and white list dialogs.
void RegisterListsTool(CUiRegistries& registries);
