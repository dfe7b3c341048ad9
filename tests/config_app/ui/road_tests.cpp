// The whole road on screen against radiosim on a pseudo-terminal: open the port,
// connect the module, find its settings in their groups, change the channel and
// the name in the grid's editors, save, see the reloaded values, find them in the
// module, and follow the traffic in the terminal and the status bar.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <regex>
#include <sys/stat.h>

#include "child_process.h"
#include "foundation/property_ids.h"
#include "frame_fixture.h"
#include "models/module/device_list_model.h"
#include "models/module/property_grid_model.h"
#include "ui/pages/config/dev_config_view.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/panes/device_tree/device_dlg.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/widgets/menu_edit.h"
#include "ui/widgets/property_grid_view.h"
#include "ui/widgets/tab_ctrl_ex.h"

namespace {

class RoadTest : public FrameTest {
protected:
    QTemporaryDir ptyDir { QStringLiteral("/tmp/rdui-XXXXXX") }; // short: port names hold 31 characters
    testsupport::ChildProcess sim;
    QString port;

    void SetUp() override
    {
        const std::string simPath = testsupport::binDir() + "/radiosim";
        struct stat info { };
        if (::stat(simPath.c_str(), &info) != 0)
            GTEST_SKIP() << "radiosim is not built";
        port = ptyDir.filePath(QStringLiteral("tty"));
        ASSERT_TRUE(sim.start({ simPath, "--pty", port.toStdString() }));
        ASSERT_TRUE(sim.waitForLine("radiosim ready", 5000));
        FrameTest::SetUp();
    }

    std::string State() { return sim.ask("state", "state {"); }

    // Edits a value the way a user does: make the row current (its editor opens),
    // change the editor, and let the next step commit it.
    QWidget* OpenEditor(int id)
    {
        CPropertyGridView* grid = ConfigPage()->Grid();
        const QModelIndex value = ConfigPage()->Model()->FindById(id);
        grid->setCurrentIndex(value);
        return grid->indexWidget(value);
    }
};

QString ValueOf(const CPropertyGridModel& model, int id)
{
    return model.FindById(id).data(Qt::EditRole).toString();
}

TEST_F(RoadTest, OpenConnectEditSaveReloadAndWatchTheTraffic)
{
    CConnectDlg* serial = ConnectPage()->SerialPage();
    serial->SetPort(port);
    serial->OpenButton()->click();
    ASSERT_TRUE(serial->IsPortOpen()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(serial->OpenButton()->text(), T("btn_com_close"));
    EXPECT_TRUE(serial->ConnectButton()->isEnabled());
    EXPECT_FALSE(serial->TimeoutEdit()->isEnabled());
    EXPECT_TRUE(frame->StatusText().contains(T("opened"))) << frame->StatusText().toStdString();
    CDeviceListModel* devices = DeviceTree()->Model();
    ASSERT_EQ(devices->DeviceCount(), 1);
    EXPECT_EQ(devices->Local()->workType, T("tip_dbclick"));

    // The Ethernet tab stays closed while the port is open.
    ConnectPage()->Tabs()->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(ConnectPage()->Tabs()->CurrentIndex(), 0);
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_cannot_switch_when_com_open") });

    serial->ConnectButton()->click();
    EXPECT_TRUE(serial->StatusLine()->text().startsWith(T("tip_dev_conn_ok")))
        << serial->StatusLine()->text().toStdString();
    EXPECT_EQ(hub.GetWorkType(), WORK_TYPE_QORMESH);
    EXPECT_EQ(devices->Local()->workType, QStringLiteral("QorMesh"));
    EXPECT_TRUE(devices->IndexOf(devices->Local()->handle).data(CDeviceListModel::LoadedRole).toBool());
    frame->OnCommand(CMD_PAGE_CONFIG);
    EXPECT_EQ(frame->CurrentPageId(), WND_CONFIG);

    // The module's values, in their groups.
    CPropertyGridModel& grid = *ConfigPage()->Model();
    const QModelIndex name = grid.FindById(PROP_DEV_NAME);
    ASSERT_TRUE(name.isValid());
    EXPECT_EQ(name.data(Qt::EditRole).toString(), QStringLiteral("Coordinator"));
    EXPECT_EQ(name.parent().data().toString(), T("prop_group_basic"));
    const QModelIndex channel = grid.FindById(PROP_CHANNEL);
    EXPECT_TRUE(channel.data(Qt::EditRole).toString().startsWith(QStringLiteral("Channel-20")))
        << ValueOf(grid, PROP_CHANNEL).toStdString();
    EXPECT_EQ(channel.parent().data().toString(), T("prop_group_working"));
    const QModelIndex sendMode = grid.FindById(PROP_SEND_MODE_TRANSMIT);
    ASSERT_TRUE(sendMode.isValid());
    EXPECT_EQ(sendMode.parent().data().toString(), T("prop_group_sendmode"));
    EXPECT_EQ(sendMode.parent().parent().data().toString(), T("prop_group_transmit"));
    EXPECT_TRUE(ConfigPage()->CaptionBar()->text().contains(QStringLiteral("QorMesh")));

    auto* channelBox = qobject_cast<QComboBox*>(OpenEditor(PROP_CHANNEL));
    ASSERT_NE(channelBox, nullptr);
    const int option = channelBox->findText(QStringLiteral("Channel-15"), Qt::MatchStartsWith);
    ASSERT_GE(option, 0);
    channelBox->setCurrentIndex(option);
    auto* nameEdit = qobject_cast<QLineEdit*>(OpenEditor(PROP_DEV_NAME)); // commits the channel
    ASSERT_NE(nameEdit, nullptr);
    nameEdit->setText(QStringLiteral("desk-e2e"));
    EXPECT_TRUE(grid.FindById(PROP_CHANNEL).data(CPropertyGridModel::ChangedRole).toBool());

    boxes.Clear();
    ConfigPage()->Action(CMD_CFG_SAVE)->trigger(); // save commits the open name editor
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_prop_save_success") });
    // Reloaded from the module.
    EXPECT_TRUE(ValueOf(grid, PROP_CHANNEL).startsWith(QStringLiteral("Channel-15")))
        << ValueOf(grid, PROP_CHANNEL).toStdString();
    EXPECT_EQ(ValueOf(grid, PROP_DEV_NAME), QStringLiteral("desk-e2e"));
    EXPECT_FALSE(grid.FindById(PROP_CHANNEL).data(CPropertyGridModel::ChangedRole).toBool());
    const std::string state = State();
    EXPECT_TRUE(std::regex_search(state, std::regex("\"local\":\\{.*\"channel\":15"))) << state;
    EXPECT_TRUE(std::regex_search(state, std::regex("\"local\":\\{.*\"name\":\"desk-e2e\""))) << state;

    // Every block went through the terminal, with its time and direction, and the counters.
    COutputDlg* terminal = Terminal();
    ASSERT_TRUE(WaitFor([&] { return terminal->View()->toPlainText().contains(QStringLiteral("] AB BC CD D6")); }));
    const QString text = terminal->View()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("][%1] AB BC CD D1 AA\n").arg(T("send")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("][%1] AB BC CD D1").arg(T("recv"))));
    EXPECT_GT(terminal->SentCount(), 0u);
    EXPECT_GT(terminal->ReceivedCount(), 0u);
    EXPECT_TRUE(WaitFor([&] {
        return frame->CountersText()
            == QStringLiteral("S:%1  R:%2").arg(terminal->SentCount()).arg(terminal->ReceivedCount());
    }));

    // A command typed into the terminal reaches the module.
    terminal->Input()->setText(QStringLiteral("AB BC CD D1 AA"));
    const uint32_t sentBefore = terminal->SentCount();
    ASSERT_TRUE(terminal->Send());
    // At least its five bytes: the last reload's request may still be on its way to the counter.
    EXPECT_TRUE(WaitFor([&] { return terminal->SentCount() >= sentBefore + 5; }));
    EXPECT_TRUE(sim.waitForLine("rx AB BC CD D1 AA", 5000, nullptr, 0));

    // Closing the port empties the tree and the grid.
    frame->OnCommand(CMD_PAGE_CONNECT);
    serial->OpenButton()->click();
    EXPECT_FALSE(serial->IsPortOpen());
    EXPECT_TRUE(frame->StatusText().contains(T("closed")));
    EXPECT_EQ(devices->DeviceCount(), 0);
    EXPECT_TRUE(grid.IsEmpty());
    frame->close();
    EXPECT_TRUE(frame->IsClosed());
}

} // namespace
