#pragma once

// A window as the display-free layers see it: the owner of a message box, or the
// target of a reply. The widget layer's windows derive from it; nothing below the
// widgets looks inside.
class IWindow {
public:
    virtual ~IWindow() = default;
};
