#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <set>

class QAction;
class QWidget;
struct CUiContext;

// Tool dialogs come with their own folders under ui/tools/. Each registers an
// opener under the command that shows it, or, while the tool is still to come,
// registers the command as pending. A command without an opener keeps its button
// present but disabled, with a tooltip saying the tool is not built yet: no
// enabled button does nothing.
class CToolRegistry {
public:
    // parent: the window that opens the tool; args: what that window passes on
    // (the device tree passes "networkId" and "channel" to the remote search).
    using Opener = std::function<void(CUiContext& ui, QWidget* parent, const QVariantMap& args)>;
    // Runs the login dialog; 1 when the login succeeded.
    using LoginRunner = std::function<int(CUiContext& ui, QWidget* parent)>;

    void Register(int command, Opener opener) { m_openers[command] = std::move(opener); }
    void RegisterPending(int command) { m_pending.insert(command); }
    bool Has(int command) const { return m_openers.count(command) != 0; }
    bool IsPending(int command) const { return !Has(command) && m_pending.count(command) != 0; }
    // Enables the command's button when its tool is there and `allowed`; a command
    // without a tool is disabled and says so in its tooltip (notBuiltTip).
    void Apply(int command, QAction* action, const QString& notBuiltTip, bool allowed = true) const;
    void Apply(int command, QWidget* button, const QString& notBuiltTip, bool allowed = true) const;
    // False when no tool is registered under the command.
    bool Open(int command, CUiContext& ui, QWidget* parent, const QVariantMap& args = {}) const;

    void SetLogin(LoginRunner login) { m_login = std::move(login); }
    // 0 (not logged in) without a login dialog.
    int RunLogin(CUiContext& ui, QWidget* parent) const { return m_login ? m_login(ui, parent) : 0; }

private:
    std::map<int, Opener> m_openers;
    std::set<int> m_pending;
    LoginRunner m_login;
};
