#pragma once

struct CUiRegistries;

// The configuration page (window 103).
void RegisterConfigPage(CUiRegistries& registries);
