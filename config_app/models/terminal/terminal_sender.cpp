/*
 * Builds bytes from the terminal's input or from a command row's hex text, and sends them by
 * broadcasting MSG_WRITE_DATA through the hub. The input is copied under a mutex, so the auto-send
 * thread reads a snapshot. Each failed parse or write shows a warning through the messenger.
 */
#include "models/terminal/terminal_sender.h"

#include "foundation/config_document.h"
#include "foundation/hex_bytes.h"
#include "foundation/messenger.h"
#include "hub/events/terminal.h"
#include "hub/message_hub.h"
#include "models/terminal/terminal_text.h"

void CTerminalSender::SetInput(const TerminalInput& input)
{
    std::lock_guard lock(m_mutex);
    m_input = input;
}

TerminalInput CTerminalSender::Input() const
{
    std::lock_guard lock(m_mutex);
    return m_input;
}

bool CTerminalSender::SendOnce()
{
    // One snapshot per send, so a UI change made during a send cannot mix old and new fields.
    const TerminalInput input = Input();
    const SendBytes plan = BuildSendBytes(input.text, input.hexSend, input.appendNewLine);
    if (plan.outcome == SendBytes::HexError) {
        reportHexError();
        return false;
    }
    if (plan.outcome == SendBytes::Empty)
        return false;
    return write(plan.bytes);
}

bool CTerminalSender::SendHexText(const QString& data)
{
    const QString trimmed = data.trimmed();
    // The byte bound is the trimmed text's length plus 2.
    const HexParseResult parsed = ParseHexBytes(trimmed, static_cast<size_t>(trimmed.size()) + 2);
    if (trimmed.isEmpty() || !parsed.ok) {
        m_messenger.ShowMessage(m_texts.GetText("tip_send_err_hex"), {}, MessageIcon::Warning);
        return false;
    }
    if (parsed.bytes.empty())
        return false;
    return write(parsed.bytes);
}

bool CTerminalSender::write(const std::vector<uint8_t>& bytes)
{
    const WriteRequest request { bytes.data(), static_cast<int>(bytes.size()) };
    int ok = 0;
    m_hub.Broadcast<MSG_WRITE_DATA>(request, ok);
    // ok stays 0 unless a handler of the broadcast sets it, so with no handler the write counts as
    // failed.
    if (ok == 0) {
        m_messenger.ShowMessage(m_texts.GetText("tip_data_send_failed"), {}, MessageIcon::Warning);
        return false;
    }
    return true;
}

void CTerminalSender::reportHexError()
{
    m_messenger.ShowMessage(m_texts.GetText("tip_send_err_hex"), {}, MessageIcon::Warning);
    if (m_hexErrorHook)
        m_hub.Dispatcher().Run(m_hexErrorHook);
}
