#pragma once

struct CUiRegistries;

// The frame interpreter: decodes bytes against the frame catalogue.
void RegisterFrameInterpreterTool(CUiRegistries& registries);
