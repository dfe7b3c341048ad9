#pragma once

#include "radiodesk_version.h"

// The program's identity: its application id and the version text of the about box
// and the crash dump names.
constexpr const char* kRadioDeskAppId = "RadioDesk.AppID.NoVersion";
constexpr const char* kRadioDeskVersionText = "V" RADIODESK_VERSION_TEXT;
