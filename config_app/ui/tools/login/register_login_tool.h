#pragma once

struct CUiRegistries;

// The login dialog, run before a write to a password-protected module.
void RegisterLoginTool(CUiRegistries& registries);
