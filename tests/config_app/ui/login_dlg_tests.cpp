// The login dialog: what it refuses itself, what it asks the device controller,
// and when it closes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/login/login_dlg.h"

namespace {

// Plays the device controller: the module's password is "1234".
class LoginController : public CBaseController {
public:
    // Answers only MSG_LOGIN. Any other event gets false, which reports it as not handled.
    bool OnEvent(const HubEvent& event) override
    {
        const auto* login = event.As<MSG_LOGIN>();
        if (login == nullptr)
            return false;
        // Every password the dialog actually sends is kept, so the test can check that blanks were
        // never sent and that padding was trimmed first.
        tried.push_back(login->arg1);
        // The verdict goes back in the same event's arg2: 1 only for an exact "1234", else 0. So "
        // 1234 " passes only if the dialog trims it before asking.
        login->arg2 = tried.back() == QStringLiteral("1234") ? 1 : 0;
        return true;
    }
    std::vector<QString> tried;
};

class LoginDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hub takes the unique_ptr. The raw pointer stays valid while the fixture's hub lives
        // and is kept to read `tried` afterwards.
        auto owned = std::make_unique<LoginController>();
        controller = owned.get();
        hub.AddController(1, std::move(owned));
    }

    // Members are built in declaration order. texts and hub must come before messenger, and all
    // three before ui, since each takes references to the ones above it.
    CConfigDocument texts; // keys are their own texts
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    CToolRegistry tools;
    CUiContext ui { hub, texts, messenger, tools };
    LoginController* controller = nullptr;
};

// Three attempts in order: blanks are refused locally, a wrong password keeps the dialog open, and
// the padded right one is accepted and closes it.
TEST_F(LoginDialog, RefusesBlanksTriesTrimmedTextAndClosesOnlyWhenLoggedIn)
{
    CLoginDlg dlg(ui);
    EXPECT_EQ(dlg.PasswordBox()->echoMode(), QLineEdit::Password);
    dlg.open();

    dlg.PasswordBox()->setText(QStringLiteral("   "));
    dlg.Login();
    EXPECT_EQ(dlg.MessageLine()->text(), QStringLiteral("tip_input_password"));
    EXPECT_TRUE(controller->tried.empty()) << "blanks are not tried on the module";

    dlg.PasswordBox()->setText(QStringLiteral("wrong"));
    dlg.Login();
    EXPECT_EQ(dlg.MessageLine()->text(), QStringLiteral("tip_login_failed"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.LoggedIn(), 0);

    dlg.PasswordBox()->setText(QStringLiteral(" 1234 "));
    dlg.Login();
    // Two, not three: "   " never reached the controller, so only "wrong" and "1234" are recorded.
    ASSERT_EQ(controller->tried.size(), 2u);
    EXPECT_EQ(controller->tried.back(), QStringLiteral("1234"));
    EXPECT_EQ(dlg.LoggedIn(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

// A failed try followed by reject() must not leave LoggedIn set.
TEST_F(LoginDialog, ClosingWithoutALoginLeavesTheFlagClear)
{
    CLoginDlg dlg(ui);
    dlg.open();
    dlg.PasswordBox()->setText(QStringLiteral("wrong"));
    dlg.Login();
    dlg.reject();
    EXPECT_EQ(dlg.LoggedIn(), 0);
}

} // namespace
