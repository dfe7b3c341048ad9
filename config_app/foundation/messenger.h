#pragma once

#include <QString>

class IWindow;
class CUiDispatcher;
class CConfigDocument;

enum class MessageIcon { None, Information, Warning, Error, Question };

// Buttons of a box (flags) and the button pressed.
enum MessageButton { MB_OK = 1, MB_YES = 2, MB_NO = 4, MB_CANCEL = 8 };

// Shows one box and returns the button pressed. The widget layer provides the real
// one; tests capture the boxes. Always called on the UI thread.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual int Show(
        const QString& text, const QString& caption, MessageIcon icon, int buttons, IWindow* owner, int languageId)
        = 0;
};

// The one place that shows message boxes. From a worker thread the box is handed
// to the UI thread and the worker waits for the answer.
class CMessenger {
public:
    CMessenger(CUiDispatcher& ui, const CConfigDocument& texts)
        : m_ui(ui)
        , m_texts(texts)
    {
    }

    void SetSink(IMessageSink* sink) { m_sink = sink; }
    // Owner used when a box names none. UI thread only.
    void SetMainWindow(IWindow* window) { m_mainWindow = window; }

    // An empty caption becomes the program's name. Without a sink the text goes to
    // standard error and the result is MB_OK.
    int ShowMessage(const QString& text, const QString& caption = {}, MessageIcon icon = MessageIcon::Information,
        IWindow* owner = nullptr, int buttons = MB_OK);

private:
    CUiDispatcher& m_ui;
    const CConfigDocument& m_texts;
    IMessageSink* m_sink = nullptr;
    IWindow* m_mainWindow = nullptr; // read and written on the UI thread only
};
