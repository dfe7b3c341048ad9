#pragma once

#include <QString>

#include <functional>
#include <mutex>

class CMessageHub;
class CConfigDocument;
class CMessenger;

// What the user set up in the terminal for sending.
struct TerminalInput {
    QString text;
    bool hexSend = true;
    bool appendNewLine = false;
};

// The terminal's send procedure. The UI thread keeps a copy of the input here,
// so the auto-send thread never reads a widget; sending raises MSG_WRITE_DATA on
// the calling thread and reports failures through the program's message box.
class CTerminalSender {
public:
    CTerminalSender(CMessageHub& hub, const CConfigDocument& texts, CMessenger& messenger)
        : m_hub(hub)
        , m_texts(texts)
        , m_messenger(messenger)
    {
    }

    void SetInput(const TerminalInput& input);
    TerminalInput Input() const;
    // Runs on the UI thread after a hex error (the terminal focuses its input).
    void SetHexErrorHook(std::function<void()> hook) { m_hexErrorHook = std::move(hook); }

    // The send procedure; true when the bytes were written. Any thread.
    bool SendOnce();
    // A command row: its data as hex. Any thread.
    bool SendHexText(const QString& data);

private:
    bool write(const std::vector<uint8_t>& bytes);
    void reportHexError();

    CMessageHub& m_hub;
    const CConfigDocument& m_texts;
    CMessenger& m_messenger;
    std::function<void()> m_hexErrorHook;
    mutable std::mutex m_mutex; // guards m_input (set by the UI thread, read by the auto-send thread)
    TerminalInput m_input;
};
