#pragma once

#include "foundation/messenger.h"

// The program's message boxes, shown with QMessageBox over the owner window.
class CQtMessageSink : public IMessageSink {
public:
    int Show(const QString& text, const QString& caption, MessageIcon icon, int buttons, IWindow* owner,
        int languageId) override;
};
