#pragma once

struct CUiRegistries;

// The connection page (window 102): the serial and the Ethernet page.
void RegisterConnectPage(CUiRegistries& registries);
