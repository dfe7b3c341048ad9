#pragma once

#include "app/message_box.h"

// The program's message boxes, shown with QMessageBox over the owner window.
class CQtMessageSink : public IMessageSink {
public:
    int Show(const QString& text, const QString& caption, MessageIcon icon, int buttons, IHubWindow* owner,
        int languageId) override;
};
