#pragma once

struct CUiRegistries;

// The data terminal pane (window 105) with its command list.
void RegisterTerminalPane(CUiRegistries& registries);
