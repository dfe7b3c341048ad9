#pragma once

struct CUiRegistries;

// The frame generator: builds a frame of the catalogue from its fields.
void RegisterFrameGeneratorTool(CUiRegistries& registries);
