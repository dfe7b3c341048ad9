// The route dialog, the self-organising network and the list dialogs on screen
// against radiosim on a pseudo-terminal: what the dialogs send must reach the
// simulated network, and its refusals and silences must show.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <sys/stat.h>

#include "child_process.h"
#include "frame_fixture.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/lists/list_dialogs.h"
#include "ui/tools/routes/router_dlg.h"
#include "ui/tools/self_network/self_network_dlg.h"
#include "ui/widgets/hex_number_edit.h"

namespace {

class NetworkToolsTest : public FrameTest {
protected:
    // QTemporaryDir replaces the X's with a unique suffix; the path is kept under /tmp so that dir
    // plus "/tty" fits the port name limit.
    QTemporaryDir ptyDir { QStringLiteral("/tmp/rdnt-XXXXXX") }; // short: port names hold 31 characters
    testsupport::ChildProcess sim;
    std::unique_ptr<CUiContext> ui;

    // Starts radiosim with `extra` options and connects its module.
    void Start(const std::vector<std::string>& extra)
    {
        // Each test skips when the radiosim binary is absent from the build's bin directory.
        const std::string simPath = testsupport::binDir() + "/radiosim";
        struct stat info { };
        if (::stat(simPath.c_str(), &info) != 0)
            GTEST_SKIP() << "radiosim is not built";
        // radiosim creates the pseudo-terminal at this path. Its first output line "radiosim
        // ready" is awaited for up to 5000 ms before anything connects.
        const QString port = ptyDir.filePath(QStringLiteral("tty"));
        std::vector<std::string> argv { simPath, "--pty", port.toStdString(), "--quiet" };
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.start(argv));
        ASSERT_TRUE(sim.waitForLine("radiosim ready", 5000));
        // The frame is built here rather than in the empty SetUp override, so it comes after
        // radiosim is up and after the per-test options are known.
        FrameTest::SetUp();
        ui.reset(new CUiContext { hub, texts, messenger, frame->Tools() });
        // The serial page must open the port before Connect. A status not starting with
        // tip_dev_conn_ok fails here, and the message boxes are printed.
        CConnectDlg* serial = ConnectPage()->SerialPage();
        serial->SetPort(port);
        serial->OpenButton()->click();
        ASSERT_TRUE(serial->IsPortOpen());
        serial->ConnectButton()->click();
        ASSERT_TRUE(serial->StatusLine()->text().startsWith(T("tip_dev_conn_ok")))
            << boxes.Texts().join(QLatin1Char('|')).toStdString();
        // Clears the connection's boxes so each test sees only the messages its own steps produce.
        boxes.Clear();
    }
    void SetUp() override { }

    // Sends "fault <name>" and expects radiosim to answer "ok"; the fault shapes the simulator's
    // next answers.
    void Fault(const std::string& fault) { ASSERT_EQ(sim.ask("fault " + fault, "ok"), "ok"); }
    // Searches only lines from index `from` on, so output from earlier steps cannot satisfy the
    // check.
    bool Logged(const std::string& needle, size_t from) { return sim.waitForLine(needle, 5000, nullptr, from); }
    // Collects one column's text from every top-level row, top to bottom.
    QStringList Rows(const QTreeWidget* list, int column)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
};

TEST_F(NetworkToolsTest, RoutesAreFoundAndSetAndTestDataReachesTheNodes)
{
    // An 8-node mesh of type QORNET, so routes and data have nodes to reach.
    Start({ "--mesh", "8", "--mesh-type", "QORNET" });
    CRouterDlg dlg(*ui);
    dlg.SearchAddress()->setText(QStringLiteral("0x0003"));
    // Two searches add two result rows, and the newer one is expected to be selected.
    dlg.SearchRoute();
    dlg.SearchRoute();
    ASSERT_EQ(dlg.Results()->topLevelItemCount(), 2) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg.Results()->currentItem(), dlg.Results()->topLevelItem(1));
    EXPECT_TRUE(dlg.Results()->topLevelItem(0)->text(1).contains(QStringLiteral("0x0003")))
        << dlg.Results()->topLevelItem(0)->text(1).toStdString();
    dlg.ClearButton()->click();
    EXPECT_EQ(dlg.Results()->topLevelItemCount(), 0);

    // Marks radiosim's line count so the route log below is looked for only after SetRoute.
    size_t from = sim.lineCount();
    dlg.RouteAddress()->setText(QStringLiteral("0x0005"));
    // The hop list mixes a full-width comma with an ASCII one. Both must split, giving three hops
    // (1, 2, 0003), as the "3 hops" log line checks.
    dlg.HopsEdit()->setText(QStringLiteral("1，2,0003"));
    dlg.SetRoute();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_router_set_ok") });
    EXPECT_TRUE(Logged("route to 0x0005: 3 hops", from));

    boxes.Clear();
    from = sim.lineCount();
    dlg.SendAddress()->setText(QStringLiteral("0x0002"));
    // Hex bytes separated by spaces; radiosim's log must then name the unicast destination 0x0002.
    dlg.DataEdit()->setText(QStringLiteral("AA 2C BB"));
    dlg.Send();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_router_send_data_ok") });
    EXPECT_TRUE(Logged("0x0002", from));

    boxes.Clear();
    // Broadcast disables the address field yet still sends with success.
    dlg.Broadcast()->setChecked(true);
    EXPECT_FALSE(dlg.SendAddress()->isEnabled());
    dlg.Send();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_router_send_data_ok") });
}

TEST_F(NetworkToolsTest, BadInputIsRefusedBeforeAnythingIsSent)
{
    Start({ "--mesh", "8", "--mesh-type", "QORNET" });
    CRouterDlg dlg(*ui);
    const size_t from = sim.lineCount();
    dlg.SendAddress()->setText(QStringLiteral("0x0002"));
    // Each case is data, mode and the one box expected. An empty box means no message at all.
    const struct {
        QString data;
        bool broadcast;
        QString box;
    } cases[] = {
        { QStringLiteral("AA2C"), false, T("tip_send_err_hex") },
        { QStringLiteral("   "), false, QString() },
        { QString(QStringLiteral("01 ")).repeated(116), false,
            T("tip_send_data_too_long").replace(QStringLiteral("%s"), QStringLiteral("115")) },
        { QString(QStringLiteral("01 ")).repeated(21), true,
            T("tip_send_data_too_long").replace(QStringLiteral("%s"), QStringLiteral("20")) },
    };
    for (const auto& c : cases) {
        boxes.Clear();
        // Both radios are set each time so no mode carries over from the previous case.
        dlg.Broadcast()->setChecked(c.broadcast);
        dlg.Unicast()->setChecked(!c.broadcast);
        dlg.DataEdit()->setText(c.data);
        dlg.Send();
        EXPECT_EQ(boxes.Texts(), c.box.isEmpty() ? QStringList() : QStringList { c.box }) << c.data.toStdString();
    }
    boxes.Clear();
    dlg.Unicast()->setChecked(true);
    // With unicast and no address, valid data is still refused with tip_input_dev_addr.
    dlg.SendAddress()->clear();
    dlg.DataEdit()->setText(QStringLiteral("01"));
    dlg.Send();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_input_dev_addr") });
    // No radiosim line since `from` may mention "data for": none of the refused sends reached the
    // simulated network.
    const std::vector<std::string> lines = sim.lines();
    for (size_t i = from; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("data for"), std::string::npos) << lines[i];
}

TEST_F(NetworkToolsTest, SelfNetworkModesAndAFailedWrite)
{
    Start({});
    CSelfNetworkDlg dlg(*ui);
    // With the default module, three modes are offered and the master/node choice is hidden.
    ASSERT_EQ(dlg.ModeBox()->count(), 3); // QorMesh: smart mode, no node type
    EXPECT_TRUE(dlg.MasterRadio()->isHidden());
    dlg.ModeBox()->setCurrentIndex(2);
    dlg.Apply();
    // On success the status joins the chosen mode's name and tip_setting_ok.
    EXPECT_EQ(dlg.StatusText()->text(), T("smart_ad_hoc") + QStringLiteral(", ") + T("tip_setting_ok"));
    // radiosim's state dump must show index 2 written as "enable":2.
    EXPECT_NE(sim.ask("state", "state").find("\"enable\":2"), std::string::npos);

    // After "fault fail" the module reports the write as failed, and the status must start with
    // tip_self_net_fail.
    Fault("fail");
    dlg.ModeBox()->setCurrentIndex(1);
    dlg.Apply();
    EXPECT_TRUE(dlg.StatusText()->text().startsWith(T("tip_self_net_fail"))) << dlg.StatusText()->text().toStdString();
}

TEST_F(NetworkToolsTest, BlacklistRoundTripsThroughExportAndImport)
{
    Start({});
    CDevBlacklistDlg dlg(*ui);
    // Added with and without the 0x prefix. Rows show both prefixed and in upper case, e.g. "3C4D"
    // becomes "0x3C4D".
    dlg.PanIdEdit()->setText(QStringLiteral("0x1A2B"));
    dlg.MaskEdit()->setText(QStringLiteral("0x0001"));
    dlg.Add();
    dlg.PanIdEdit()->setText(QStringLiteral("3C4D"));
    dlg.MaskEdit()->setText(QStringLiteral("8000"));
    dlg.Add();
    ASSERT_EQ(Rows(dlg.List(), 1), (QStringList { QStringLiteral("0x1A2B"), QStringLiteral("0x3C4D") }))
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Rows(dlg.List(), 2), (QStringList { QStringLiteral("0x0001"), QStringLiteral("0x8000") }));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blacklist.txt"));
    // Export reports its result as the last box.
    dlg.ExportTo(path);
    EXPECT_EQ(boxes.Texts().back(), T("tip_export_success"));
    boxes.Clear();
    dlg.ClearAll();
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);

    // A bad line rejects the file: nothing is added.
    QFile bad(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("1,0x1111,0x0001\r\nletters\r\n3,0x2222,0x1\r\n");
    bad.close();
    dlg.ImportFrom(bad.fileName());
    EXPECT_TRUE(boxes.Texts().back().contains(QStringLiteral("2"))) << boxes.Texts().back().toStdString();
    // Reads the list back from the module to prove nothing was written.
    dlg.Load();
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);

    boxes.Clear();
    dlg.ImportFrom(path);
    EXPECT_EQ(Rows(dlg.List(), 1), (QStringList { QStringLiteral("0x1A2B"), QStringLiteral("0x3C4D") }));

    // Delete both rows: the first answer reports a failure (radiosim still applied
    // it), so the second is never sent and the list is read again.
    dlg.List()->selectAll();
    // "fail:once" makes only the next answer report failure, though radiosim still applies that
    // deletion.
    Fault("fail:once");
    size_t from = sim.lineCount();
    dlg.DeleteSelected();
    EXPECT_EQ(Rows(dlg.List(), 1), QStringList { QStringLiteral("0x3C4D") })
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    const std::vector<std::string> lines = sim.lines();
    // Exactly one delete was sent after the failed answer; the second selected row was never
    // attempted.
    EXPECT_EQ(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(),
                  [](const std::string& line) { return line.find("delete") != std::string::npos; }),
        1);
    dlg.List()->selectAll();
    from = sim.lineCount();
    dlg.DeleteSelected();
    EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);
    // The remaining row is deleted, and radiosim logs the now empty list.
    EXPECT_TRUE(Logged("delete, 0 entries", from));

    // The switch.
    dlg.EnabledRadio()->setChecked(true);
    dlg.SetState();
    dlg.EnabledRadio()->setChecked(false);
    dlg.GetState();
    EXPECT_TRUE(dlg.EnabledRadio()->isChecked());
    EXPECT_FALSE(dlg.DisabledRadio()->isChecked());
}

TEST_F(NetworkToolsTest, WhitelistAndGroupsRoundTrip)
{
    Start({});
    CDevWhitelistDlg white(*ui);
    // The whitelist takes eight colon-separated bytes and shows them unchanged after export, clear
    // and import.
    white.MacEdit()->setText(QStringLiteral("00:11:22:33:44:55:66:77"));
    white.Add();
    ASSERT_EQ(Rows(white.List(), 1), QStringList { QStringLiteral("00:11:22:33:44:55:66:77") })
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whitelist.txt"));
    white.ExportTo(path);
    white.ClearAll();
    ASSERT_EQ(white.List()->topLevelItemCount(), 0);
    white.ImportFrom(path);
    EXPECT_EQ(Rows(white.List(), 1), QStringList { QStringLiteral("00:11:22:33:44:55:66:77") });

    CDevGroupDlg groups(*ui); // reads the list as it opens
    // The group list is read when the dialog opens, so the count is taken as a baseline instead of
    // assuming zero.
    const int before = groups.List()->topLevelItemCount();
    groups.GroupEdit()->setText(QStringLiteral("0x0123"));
    groups.Add();
    ASSERT_EQ(groups.List()->topLevelItemCount(), before + 1);
    EXPECT_EQ(groups.List()->topLevelItem(before)->text(1), QStringLiteral("0x0123"));

    // A silent module: the list stays empty and the failure shows.
    Fault("silence");
    boxes.Clear();
    groups.Load();
    EXPECT_EQ(groups.List()->topLevelItemCount(), 0);
    EXPECT_FALSE(boxes.Texts().isEmpty());
}

} // namespace
