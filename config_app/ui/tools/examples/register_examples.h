#pragma once

struct CUiRegistries;

// The application examples.
void RegisterExamplesTool(CUiRegistries& registries);
