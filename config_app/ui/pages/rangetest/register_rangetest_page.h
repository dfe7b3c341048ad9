#pragma once

struct CUiRegistries;

// The range test page (window 107).
void RegisterRangeTestPage(CUiRegistries& registries);
