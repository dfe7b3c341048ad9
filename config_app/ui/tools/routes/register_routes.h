#pragma once

struct CUiRegistries;

// The route dialog: detects and sets routes, and sends test data.
void RegisterRoutesTool(CUiRegistries& registries);
