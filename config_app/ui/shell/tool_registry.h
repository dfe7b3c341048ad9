#pragma once

#include <QVariantMap>

#include <functional>
#include <map>

class QWidget;
struct CUiContext;

// Tool dialogs come with their own folders under ui/tools/. Each registers an
// opener under the command that shows it; a command without an opener keeps its
// button present but disabled.
class CToolRegistry {
public:
    // parent: the window that opens the tool; args: what that window passes on
    // (the device tree passes "networkId" and "channel" to the remote search).
    using Opener = std::function<void(CUiContext& ui, QWidget* parent, const QVariantMap& args)>;
    // Runs the login dialog; 1 when the login succeeded.
    using LoginRunner = std::function<int(CUiContext& ui, QWidget* parent)>;

    void Register(int command, Opener opener) { m_openers[command] = std::move(opener); }
    bool Has(int command) const { return m_openers.count(command) != 0; }
    // False when no tool is registered under the command.
    bool Open(int command, CUiContext& ui, QWidget* parent, const QVariantMap& args = {}) const;

    void SetLogin(LoginRunner login) { m_login = std::move(login); }
    // 0 (not logged in) without a login dialog.
    int RunLogin(CUiContext& ui, QWidget* parent) const { return m_login ? m_login(ui, parent) : 0; }

private:
    std::map<int, Opener> m_openers;
    LoginRunner m_login;
};

// Commands of the tools opened from the device tree.
constexpr int TOOL_REMOTE_SEARCH = 1011;
constexpr int TOOL_NEAR_NETWORK = 1012;
