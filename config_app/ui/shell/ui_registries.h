#pragma once

#include "ui/shell/page_registry.h"
#include "ui/shell/tool_registry.h"

// What a page, pane or tool folder registers itself with: each folder has one
// Register... function taking this, called from the program's list of parts.
struct CUiRegistries {
    CToolRegistry& tools;
    CPageRegistry& pages;
};
