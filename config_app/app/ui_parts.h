#pragma once

struct CUiRegistries;

// Every page, pane and tool of the program registers here, one line each.
void RegisterUiParts(CUiRegistries& registries);
