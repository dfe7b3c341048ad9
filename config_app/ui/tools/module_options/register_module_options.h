#pragma once

struct CUiRegistries;

// The module options of ZigBee and LoRa modules: keys, password protection, address heads, backup.
void RegisterModuleOptionsTool(CUiRegistries& registries);
