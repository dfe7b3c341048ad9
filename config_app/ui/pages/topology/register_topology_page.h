#pragma once

struct CUiRegistries;

// The topology page (window 108).
void RegisterTopologyPage(CUiRegistries& registries);
