#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "hub/hub_window.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class CAutoSendThread;
class CCommandStore;
class CCommandDlg;
class CMenuEdit;
class CTerminalSender;
struct CUiContext;
namespace frames {
class TrafficDecoder;
}

// The data terminal pane (window 105): every block of bytes to and from the
// module and every log line, and the input to send text or hex bytes once or on
// a timer. Opens the command list.
class COutputDlg : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    // A view holding this many characters or more is emptied before the next text.
    static constexpr qsizetype kOutputLimit = 20971521;
    static constexpr int kInputLimit = 1024;

    COutputDlg(CUiContext& ui, QWidget* parent = nullptr);
    ~COutputDlg() override;

    void OnHubEvent(const HubEvent& event) override;

    void AppendText(const QString& text);
    bool Send();
    void Clear();
    void SetWordWrap(bool wrap);
    void SetAutoSend(bool on);
    void ShowCommandList();
    void SetOutputLimit(qsizetype limit) { m_outputLimit = limit; }
    // Where the command list keeps its files (before it is first shown).
    void SetCommandStore(std::unique_ptr<CCommandStore> store);

    uint64_t SentCount() const { return m_sent; }
    uint64_t ReceivedCount() const { return m_received; }
    // Bytes that came while the terminal was behind: counted, not shown.
    uint64_t NotShownCount() const { return m_notShown; }
    QPlainTextEdit* View() const { return m_view; }
    CMenuEdit* Input() const { return m_input; }
    QCheckBox* HexShow() const { return m_hexShow; }
    QCheckBox* HexSend() const { return m_hexSend; }
    QCheckBox* AppendNewLine() const { return m_newLine; }
    QCheckBox* AutoSend() const { return m_autoSendBox; }
    QCheckBox* WordWrap() const { return m_wrap; }
    // Recognised frames get a line with their name and fields under their bytes.
    QCheckBox* DecodeFrames() const { return m_decode; }
    QLineEdit* Period() const { return m_period; }
    CCommandDlg* CommandDialog() const { return m_commands; }
    CTerminalSender& Sender() { return *m_sender; }

private:
    QWidget* buildControls();
    void connectControls();
    void syncInput();
    void onTraffic(const struct TrafficBatch& batch);
    void stopAutoSend();
    void onClosing();
    void showViewMenu(const QPoint& pos);
    void decodeTraffic(const struct RwRecord& record);
    void appendDecoded(const QStringList& lines);

    CUiContext& m_ui;
    std::unique_ptr<CTerminalSender> m_sender;
    std::unique_ptr<CAutoSendThread> m_autoSend;
    QPlainTextEdit* m_view = nullptr;
    CMenuEdit* m_input = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_commandButton = nullptr;
    QCheckBox* m_wrap = nullptr;
    QCheckBox* m_autoSendBox = nullptr;
    QLineEdit* m_period = nullptr;
    QCheckBox* m_hexShow = nullptr;
    QCheckBox* m_hexSend = nullptr;
    QCheckBox* m_newLine = nullptr;
    QCheckBox* m_decode = nullptr;
    std::unique_ptr<frames::TrafficDecoder> m_decoder; // while decoding is on
    QTimer* m_decodeIdle = nullptr; // decides a frame still waiting once the traffic pauses
    CCommandDlg* m_commands = nullptr;
    std::unique_ptr<CCommandStore> m_commandStore; // given to the command list when it is created
    uint64_t m_sent = 0;
    uint64_t m_received = 0;
    uint64_t m_notShown = 0;
    qsizetype m_outputLimit = kOutputLimit;
};
