#pragma once

// Records that KC_ExecCmd of the simulated cloud agent takes and fills.

extern "C" {

// Commands 2, 8 and 18: at most size - 1 characters and a NUL are copied.
struct KcTextOut {
    int size;
    char* buffer;
};

// Command 4: the document; size is its length + 1.
struct KcTextIn {
    int size;
    const char* text;
};

// Command 23: the firmware; progress is called after each piece and stops the
// upgrade by returning 0.
struct KcUpgradeIn {
    const void* image;
    int length;
    int (*progress)(void* context, float percent);
    void* context;
};
}
