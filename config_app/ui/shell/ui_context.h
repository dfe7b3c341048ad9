#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "foundation/config_document.h"

class CMessageHub;
class CMessenger;
class CToolRegistry;
class QAction;
class QSettings;
class QWidget;

// What pages and panes tell the main frame without knowing it.
class CShellSignals : public QObject {
    Q_OBJECT
signals:
    // A page link or button asks for a frame command (a page, a tool).
    void commandRequested(int command);
    // The terminal's "S:%ld  R:%ld" after every change of its counts.
    void countersChanged(const QString& text);
};

// Asked before the user leaves the module shown (loads another, closes the port,
// reloads, closes the program): the configuration page asks about unsaved edits.
class CLeaveGuard {
public:
    void Set(std::function<bool()> ask) { m_ask = std::move(ask); }
    // True when nothing is pending or the user agrees to leave it.
    bool MayLeave() const { return !m_ask || m_ask(); }

private:
    std::function<bool()> m_ask;
};

// What every window of the program works with: the hub it raises events through,
// the texts, the message boxes, the tool dialogs that are available and the frame.
struct CUiContext {
    CMessageHub& hub;
    const CConfigDocument& texts;
    CMessenger& messenger;
    CToolRegistry& tools;
    CShellSignals shell {};
    CLeaveGuard leaveGuard {};
    QSettings* settings = nullptr; // per-user settings (window layout, last port); null in tests

    QString text(const char* key) const { return texts.GetText(key); }
    // Opens the tool registered under the command; false when there is none.
    bool OpenTool(int command, QWidget* parent, const QVariantMap& args = {});
    // Runs the login dialog; 1 when the login succeeded, 0 without one.
    int RunLogin(QWidget* parent);
    // A tool's button: enabled when the tool is built and `allowed`, else disabled
    // with a tooltip saying the tool is not built yet.
    void ApplyTool(int command, QAction* action, bool allowed = true);
    void ApplyTool(int command, QWidget* button, bool allowed = true);
};
