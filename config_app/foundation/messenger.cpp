#include "foundation/messenger.h"

#include <cstdio>

#include "foundation/config_document.h"
#include "foundation/ui_dispatcher.h"
#include "foundation/window.h"

int CMessenger::ShowMessage(const QString& text, const QString& caption, MessageIcon icon, IWindow* owner, int buttons)
{
    const QString title = caption.isEmpty() ? m_texts.GetText("app_name") : caption;
    const int languageId = m_texts.MessageLanguageId();
    int result = MB_OK;
    m_ui.Run([&] {
        // The main window is read here, on the UI thread that sets it: a worker's box
        // never takes a window that has meanwhile been closed.
        IWindow* parent = owner != nullptr ? owner : m_mainWindow;
        if (m_sink != nullptr)
            result = m_sink->Show(text, title, icon, buttons, parent, languageId);
        else
            std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    });
    return result;
}
