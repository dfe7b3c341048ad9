#pragma once

#include <QString>

#include "app/config_document.h"

class CMessageHub;
class CMessenger;
class CToolRegistry;

// What every window of the program works with: the hub it raises events through,
// the texts, the message boxes and the tool dialogs that are available.
struct CUiContext {
    CMessageHub& hub;
    const CConfigDocument& texts;
    CMessenger& messenger;
    CToolRegistry& tools;

    QString text(const char* key) const { return texts.GetText(key); }
};
