// RadioDesk's windows on the offscreen platform: the frame's start state, page
// commands and panes, the serial page's checks, the language switch, the grid's
// editors and toolbar, the device tree, the terminal and the command list.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "foundation/hex_bytes.h"
#include "frame_fixture.h"
#include "models/module/device_list_model.h"
#include "models/module/property_grid_model.h"
#include "models/terminal/command_file.h"
#include "models/terminal/command_table_model.h"
#include "models/terminal/terminal_sender.h"
#include "models/terminal/terminal_text.h"
#include "pty_pair.h"
#include "ui/pages/config/dev_config_view.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/panes/device_tree/device_dlg.h"
#include "ui/panes/terminal/command_dlg.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/shell/ribbon_bar.h"
#include "ui/shell/ui_context.h"
#include "ui/widgets/menu_edit.h"
#include "ui/widgets/property_delegate.h"
#include "ui/widgets/property_grid_view.h"
#include "ui/widgets/tab_ctrl_ex.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A window that refuses to let the program close.
struct RecordingRefusal : IHubWindow {
    // Answers the frame's close query by setting its argument to 0, which keeps the frame open;
    // every other event is ignored.
    void OnHubEvent(const HubEvent& event) override
    {
        if (const auto* query = event.As<MSG_QUERY_CLOSE>())
            query->arg1 = 0;
    }
};

// ---- The frame ------------------------------------------------------------------------

TEST_F(FrameTest, StartsOnTheConnectionPageWithoutPanes)
{
    EXPECT_EQ(frame->CurrentPageId(), WND_CONNECT);
    // No pane is open at start.
    EXPECT_EQ(frame->Panes(), (PaneState { false, false, false }));
    EXPECT_TRUE(frame->Ribbon()->Group(CRibbonBar::kGroupLayout)->isHidden());
    EXPECT_EQ(frame->windowTitle(), T("app_name"));
    EXPECT_EQ(frame->minimumSize(), QSize(800, 700));
    // Qt keeps the window at least its minimum size, so this smaller resize still ends at 800x700
    // or more.
    frame->resize(300, 200);
    EXPECT_GE(frame->width(), 800);
    EXPECT_GE(frame->height(), 700);
    EXPECT_EQ(hub.GetDeviceKind(), DEV_KIND_ZIGBEE);
    // The offline property set of the chosen kind is in the grid before any module.
    EXPECT_FALSE(ConfigPage()->Model()->IsEmpty());
    // The ribbon pads each page caption with one space on both sides.
    EXPECT_EQ(frame->Ribbon()->Action(CMD_PAGE_CONFIG)->text(), QLatin1Char(' ') + T("menu_config") + QLatin1Char(' '));
    // A tool's button is enabled once the tool is built, disabled while it is still to come.
    for (int command : { CMD_FRAMES_GENERATOR, CMD_FRAMES_INTERPRETER })
        EXPECT_EQ(frame->Ribbon()->Action(command)->isEnabled(), frame->Tools().Has(command)) << command;
    EXPECT_TRUE(frame->Ribbon()->Action(CMD_PAGE_CONNECT)->isChecked());
}

TEST_F(FrameTest, PageCommandsMoveThePanes)
{
    // One page command with the page it must show, the expected pane flags and whether the layout
    // group is visible.
    struct Step {
        int command;
        int page;
        PaneState panes;
        bool layoutGroup;
    };
    // Pages are visited in mixed order, config and topology twice each, so each pane state is
    // checked after arriving from different pages, including from the connect page where every
    // pane is closed.
    const Step steps[] = {
        { CMD_PAGE_CONFIG, WND_CONFIG, { true, true, false }, true },
        { CMD_PAGE_TOPOLOGY, WND_TOPOLOGY, { false, true, true }, false },
        { CMD_PAGE_RANGE_TEST, WND_RANGE_TEST, { true, true, false }, true },
        { CMD_PAGE_CONNECT, WND_CONNECT, { false, false, false }, false },
        { CMD_PAGE_TOPOLOGY, WND_TOPOLOGY, { false, true, true }, false },
        { CMD_PAGE_CONFIG, WND_CONFIG, { true, true, false }, true },
    };
    for (const Step& step : steps) {
        frame->OnCommand(step.command);
        EXPECT_EQ(frame->CurrentPageId(), step.page) << step.command;
        EXPECT_EQ(frame->Panes(), step.panes) << step.command;
        EXPECT_EQ(!frame->Ribbon()->Group(CRibbonBar::kGroupLayout)->isHidden(), step.layoutGroup) << step.command;
        EXPECT_TRUE(frame->Ribbon()->Action(step.command)->isChecked()) << step.command;
        // An auto-hidden terminal shows the fold button and hides its pane; otherwise the output
        // pane is hidden exactly when the terminal is not open.
        const bool folded = step.panes.terminalAutoHide;
        EXPECT_EQ(!frame->TerminalFoldButton()->isHidden(), folded) << step.command;
        EXPECT_EQ(frame->Pane(PANE_OUTPUT)->isHidden(), !step.panes.terminalOpen || folded) << step.command;
    }

    // The folded terminal opens from its tab; the layout command docks both panes again.
    frame->OnCommand(CMD_PAGE_TOPOLOGY);
    // On the topology page the fold button opens the folded output pane.
    frame->TerminalFoldButton()->click();
    EXPECT_FALSE(frame->Pane(PANE_OUTPUT)->isHidden());
    frame->Pane(PANE_DEVICE)->setFloating(true);
    // CMD_LAYOUT resets the panes even on the topology page: device and output open, docked left
    // and bottom, the floating device pane back in its dock, auto-hide off.
    frame->OnCommand(CMD_LAYOUT);
    EXPECT_EQ(frame->Panes(), (PaneState { true, true, false }));
    EXPECT_FALSE(frame->Pane(PANE_DEVICE)->isFloating());
    EXPECT_EQ(frame->dockWidgetArea(frame->Pane(PANE_DEVICE)), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->Pane(PANE_OUTPUT)), Qt::BottomDockWidgetArea);
}

TEST_F(FrameTest, RibbonMinimizeAndExpand)
{
    CRibbonBar* ribbon = frame->Ribbon();
    // Only one of the minimise and expand buttons shows at a time; each click swaps them.
    EXPECT_FALSE(ribbon->Button(CMD_MINIMIZE_RIBBON)->isHidden());
    EXPECT_TRUE(ribbon->Button(CMD_EXPAND_RIBBON)->isHidden());
    ribbon->Button(CMD_MINIMIZE_RIBBON)->click();
    EXPECT_TRUE(ribbon->IsMinimized());
    // The device group may be hidden itself or through a hidden parent, so either check passes.
    EXPECT_TRUE(ribbon->Group(CRibbonBar::kGroupDevice)->isHidden()
        || !ribbon->Group(CRibbonBar::kGroupDevice)->isVisibleTo(ribbon));
    EXPECT_FALSE(ribbon->Button(CMD_EXPAND_RIBBON)->isHidden());
    EXPECT_TRUE(ribbon->Button(CMD_MINIMIZE_RIBBON)->isHidden());
    ribbon->Button(CMD_EXPAND_RIBBON)->click();
    EXPECT_FALSE(ribbon->IsMinimized());
    EXPECT_TRUE(ribbon->Group(CRibbonBar::kGroupDevice)->isVisibleTo(ribbon));
}

TEST_F(FrameTest, ThemeChoiceIsStoredAndChecked)
{
    // The theme command's own number is what goes into the settings and into the checked menu
    // action's data.
    frame->OnCommand(32774);
    EXPECT_EQ(settings->value(QStringLiteral("Setting/WirelessThemeStyle")).toString(), QStringLiteral("32774"));
    int checked = 0;
    // Reads the data of a checked action; 0 stays if none is checked.
    for (QAction* action : frame->Ribbon()->ThemeMenu()->actions())
        if (action->isChecked())
            checked = action->data().toInt();
    EXPECT_EQ(checked, 32774);
    EXPECT_EQ(frame->Ribbon()->ThemeMenu()->actions().size(), 8);
}

TEST_F(FrameTest, RegisteredToolsAreEnabled)
{
    // The frame is rebuilt so the tool registered in the callback is already in the registry when
    // the ribbon is made.
    frame->close();
    int opened = 0;
    CreateFrame([&](CMainFrame& f) {
        // The tool only counts how often it is opened.
        f.Tools().Register(CMD_FRAMES_GENERATOR, [&](CUiContext&, QWidget*, const QVariantMap&) { ++opened; });
    });
    ASSERT_TRUE(frame->Ribbon()->Action(CMD_FRAMES_GENERATOR)->isEnabled());
    frame->Ribbon()->Action(CMD_FRAMES_GENERATOR)->trigger();
    EXPECT_EQ(opened, 1);
    // The interpreter still follows the registry, so registering one tool enables no other.
    EXPECT_EQ(frame->Ribbon()->Action(CMD_FRAMES_INTERPRETER)->isEnabled(), frame->Tools().Has(CMD_FRAMES_INTERPRETER));
}

TEST_F(FrameTest, LanguageSwitchRestartsInTheNewLanguage)
{
    const QString englishConfig = T("menu_config");
    QMenu* languages = frame->Ribbon()->LanguageMenu();
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_TRUE(languages->actions()[0]->isChecked());

    // With No, the question is asked once and nothing restarts or closes.
    boxes.answer = MB_NO;
    languages->actions()[1]->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_lang_change") });
    EXPECT_FALSE(frame->IsClosed());
    EXPECT_EQ(restarts, 0);

    // With Yes, one restart is recorded and the running frame closes.
    boxes.answer = MB_YES;
    languages->actions()[1]->trigger();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(frame->IsClosed()) << "the old instance closes after starting the new one";

    // The new frame reads the stored choice, the second menu entry, "zh", so the same keys now
    // give other texts in the ribbon and the serial page alike.
    CreateFrame(); // the new instance
    EXPECT_EQ(texts.GetLanguageName(), "zh");
    EXPECT_NE(T("menu_config"), englishConfig);
    EXPECT_EQ(frame->Ribbon()->Action(CMD_PAGE_CONFIG)->text().trimmed(), T("menu_config"));
    EXPECT_EQ(ConnectPage()->SerialPage()->OpenButton()->text(), T("btn_com_open"));
    EXPECT_TRUE(frame->Ribbon()->LanguageMenu()->actions()[1]->isChecked());
}

TEST_F(FrameTest, SerialPageRefusesBadTimeoutsAndReportsAPortThatWillNotOpen)
{
    // The connect button stays off until a port is open.
    CConnectDlg* serial = ConnectPage()->SerialPage();
    EXPECT_FALSE(serial->ConnectButton()->isEnabled());
    EXPECT_EQ(serial->BaudBox()->currentText(), QStringLiteral("115200"));
    // A path inside the temporary directory that does not exist, so once the values pass, the open
    // itself fails.
    serial->SetPort(dir.filePath(QStringLiteral("missing")));
    struct Case {
        const char* timeout;
        const char* charTimeout;
        const char* warning;
    };
    // Each case sets one value the page refuses; the expected key says which field is blamed.
    const Case cases[] = {
        { "99", "20", "tip_com_time_out_input_err" },
        { "100001", "20", "tip_com_time_out_input_err" },
        { "2000", "0", "tip_com_char_time_out_input_err" },
        { "2000", "1001", "tip_com_char_time_out_input_err" },
    };
    for (const Case& c : cases) {
        // Cleared per case so exactly one warning, with the Warning icon, is checked against each
        // case.
        boxes.Clear();
        serial->TimeoutEdit()->setText(QString::fromLatin1(c.timeout));
        serial->CharTimeoutEdit()->setText(QString::fromLatin1(c.charTimeout));
        serial->OpenButton()->click();
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.timeout << "/" << c.charTimeout;
        EXPECT_EQ(boxes.Shown()[0].text, T(c.warning));
        EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Warning);
        EXPECT_FALSE(serial->IsPortOpen());
    }

    boxes.Clear();
    // "0150" is accepted as 150 and written back that way; the open then fails with one error box,
    // and the page stays closed, disconnected and editable.
    serial->TimeoutEdit()->setText(QStringLiteral("0150"));
    serial->CharTimeoutEdit()->setText(QStringLiteral("20"));
    serial->OpenButton()->click();
    EXPECT_EQ(serial->TimeoutEdit()->text(), QStringLiteral("150")) << "written back as read";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, T("tip_com_open_fail"));
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Error);
    EXPECT_FALSE(serial->IsPortOpen());
    EXPECT_EQ(serial->OpenButton()->text(), T("btn_com_open"));
    EXPECT_FALSE(ConnectPage()->IsConnected());
    EXPECT_TRUE(serial->TimeoutEdit()->isEnabled());
}

TEST_F(FrameTest, DeviceKindChoiceLoadsThatOfflineSet)
{
    CConnectDlg* serial = ConnectPage()->SerialPage();
    // Lists which ids from 0 to 63 the config grid holds, that is, the ids of the current offline
    // set.
    const auto ids = [&] {
        std::vector<int> out;
        for (int id = 0; id < 64; ++id)
            if (ConfigPage()->Model()->FindById(id).isValid())
                out.push_back(id);
        return out;
    };
    const std::vector<int> zigbee = ids();
    ASSERT_FALSE(zigbee.empty());
    // Choosing LoRa changes the hub's device kind and replaces the grid with a different non-empty
    // set.
    serial->KindButtons()->button(DEV_KIND_LORA)->click();
    EXPECT_EQ(hub.GetDeviceKind(), DEV_KIND_LORA);
    EXPECT_FALSE(ids().empty());
    EXPECT_NE(ids(), zigbee) << "the LoRa set has other settings";
}

// The next start: size and place, the panes as the user arranged them, the last
// port that opened and its settings.
TEST_F(FrameTest, WindowPanesAndTheLastPortComeBackAtTheNextStart)
{
    // A pseudo-terminal gives a slave path that really opens, so this port becomes the last one
    // opened.
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    frame->resize(1000, 760);
    frame->OnCommand(CMD_PAGE_CONFIG);
    // Docked right on the config page, the place the next start must restore.
    frame->addDockWidget(Qt::RightDockWidgetArea, frame->Pane(PANE_OUTPUT));
    frame->OnCommand(CMD_PAGE_CONNECT);
    CConnectDlg* serial = ConnectPage()->SerialPage();
    serial->KindButtons()->button(DEV_KIND_LORA)->click();
    serial->SetPort(QString::fromStdString(pty.slavePath()));
    serial->BaudBox()->setCurrentText(QStringLiteral("9600"));
    // Opening and closing again records the port with its baud rate and kind; closing the frame
    // then stores the window size and panes.
    serial->OpenOrClose();
    ASSERT_TRUE(serial->IsPortOpen()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    serial->OpenOrClose();
    frame->close();

    // The new frame reads what the old one stored.
    CreateFrame();
    EXPECT_EQ(frame->size(), QSize(1000, 760));
    serial = ConnectPage()->SerialPage();
    EXPECT_EQ(serial->PortBox()->currentText(), QString::fromStdString(pty.slavePath()));
    EXPECT_EQ(serial->BaudBox()->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(hub.GetDeviceKind(), DEV_KIND_LORA);
    frame->OnCommand(CMD_PAGE_CONFIG);
    EXPECT_EQ(frame->dockWidgetArea(frame->Pane(PANE_OUTPUT)), Qt::RightDockWidgetArea);
    // CMD_LAYOUT moves the output pane back to the bottom, showing the right dock before came from
    // the stored panes and not from the default.
    frame->OnCommand(CMD_LAYOUT);
    EXPECT_EQ(frame->dockWidgetArea(frame->Pane(PANE_OUTPUT)), Qt::BottomDockWidgetArea);
}

// No command of the configuration page hides behind an overflow menu.
TEST_F(FrameTest, EveryConfigurationCommandIsOnScreenAtTheDefaultSize)
{
    frame->OnCommand(CMD_PAGE_CONFIG);
    // Lets pending layout run so the buttons have their final place and size before they are
    // measured.
    QCoreApplication::processEvents();
    CDevConfigView* page = ConfigPage();
    int shown = 0;
    for (int command :
        { CMD_CFG_EXPAND, CMD_CFG_COLLAPSE, CMD_CFG_RESET, CMD_CFG_RESTORE, CMD_CFG_UPGRADE, CMD_CFG_ROUTER,
            CMD_CFG_MAKE_NET, CMD_CFG_GROUP, CMD_CFG_BLACKLIST, CMD_CFG_WHITELIST, CMD_CFG_MORE, CMD_CFG_SAVE }) {
        QAction* action = page->Action(command);
        ASSERT_NE(action, nullptr) << command;
        // Hidden actions are skipped; only the shown ones must fit.
        if (!action->isVisible())
            continue;
        // Each tool button attached to the action is counted and must lie wholly inside the page;
        // a button pushed into an overflow menu would be invisible or outside.
        for (QObject* object : action->associatedObjects()) {
            auto* button = qobject_cast<QToolButton*>(object);
            if (button == nullptr)
                continue;
            ++shown;
            EXPECT_TRUE(button->isVisible()) << command;
            const QRect place(button->mapTo(page, QPoint()), button->size());
            EXPECT_TRUE(page->rect().contains(place)) << command;
        }
    }
    // At least eight buttons must have been found, so the test cannot pass with nothing shown.
    EXPECT_GE(shown, 8);
}

TEST_F(FrameTest, ClosingStopsAtARefusingWindow)
{
    RecordingRefusal refusal;
    // While the refusing window is registered the close is cancelled; registering nullptr under
    // the same id removes it, and the second close goes through.
    hub.RegisterWindow(109, &refusal);
    frame->close();
    EXPECT_FALSE(frame->IsClosed());
    hub.RegisterWindow(109, nullptr);
    frame->close();
    EXPECT_TRUE(frame->IsClosed());
}

// ---- Windows on their own -------------------------------------------------------------

// A hub with a device controller that records written bytes, and the windows' context.
class WindowTest : public ::testing::Test {
protected:
    CConfigDocument texts;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    MessageRecorder boxes;
    CToolRegistry tools;
    CUiContext ui { hub, texts, messenger, tools };
    WriteRecorder* device = nullptr;

    // Loads the shipped texts so T returns real strings, routes boxes to the recorder and gives
    // the hub a recording device controller.
    void SetUp() override
    {
        ASSERT_TRUE(texts.Load((GetProgramDir() + QStringLiteral("config.xml")).toStdString()));
        messenger.SetSink(&boxes);
        auto owned = std::make_unique<WriteRecorder>();
        // The raw pointer is kept before ownership moves to the hub; it stays valid as long as
        // hub, which outlives each test body.
        device = owned.get();
        hub.AddController(CTRL_DEVICE, std::move(owned));
    }
    // Looks a key up in the loaded texts.
    QString T(const char* key) const { return texts.GetText(key); }
};

// Builds one grid row in group "g"; each option gets the same text as label and as value.
PropItem Row(int id, const QString& name, int kind, const QString& value, double min = 0, double max = 0,
    QStringList options = {})
{
    PropItem item;
    item.id = id;
    item.name = name;
    item.group = QStringLiteral("g");
    item.kind = kind;
    item.value = value;
    item.min = min;
    item.max = max;
    for (const QString& o : options)
        item.options.push_back({ o, o });
    return item;
}

TEST_F(WindowTest, GridEditorsFollowTheKind)
{
    CPropertyGridModel model(texts);
    // The hex row with max 2 gets four hex digits and the MAC row with max 8 gets eight pairs; the
    // button row has no value.
    model.Load({ Row(1, QStringLiteral("hex"), PROP_KIND_HEX, QStringLiteral("0x1234"), 0, 2),
        Row(2, QStringLiteral("mac"), PROP_KIND_MAC, QStringLiteral("00:01:02:03:04:05:06:07"), 0, 8),
        Row(3, QStringLiteral("range"), PROP_KIND_RANGE, QStringLiteral("5"), 1, 100),
        Row(4, QStringLiteral("choice"), PROP_KIND_OPTION, QStringLiteral("b"), 0, 0, { "a", "b" }),
        Row(5, QStringLiteral("text"), PROP_KIND_TEXT, QStringLiteral("x"), 0, 0),
        Row(6, QStringLiteral("ip"), PROP_KIND_IP, QStringLiteral("10.0.0.1")),
        Row(7, QStringLiteral("button"), PROP_KIND_BUTTON, QString()) });
    QWidget parent;
    CPropertyItemDelegate delegate;
    // Builds a row's editor as the delegate would, owned here so each is freed at the end.
    const auto editor = [&](int id) {
        return std::unique_ptr<QWidget>(CPropertyItemDelegate::CreateEditorFor(model.FindById(id), &parent));
    };

    auto hex = editor(1);
    auto* hexEdit = qobject_cast<QLineEdit*>(hex.get());
    ASSERT_NE(hexEdit, nullptr);
    EXPECT_EQ(hexEdit->inputMask(), QStringLiteral("HHHH;_"));
    EXPECT_NE(hexEdit->findChild<QLabel*>(), nullptr) << "the 0x prefix";
    // The stored "0x1234" loses its prefix in the edit, which the label in front shows instead.
    delegate.setEditorData(hexEdit, model.FindById(1));
    EXPECT_EQ(hexEdit->text(), QStringLiteral("1234"));

    auto mac = editor(2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(mac.get())->inputMask(), QStringLiteral("HH:HH:HH:HH:HH:HH:HH:HH;_"));

    auto range = editor(3);
    auto* spin = qobject_cast<QSpinBox*>(range.get());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 100);
    // QSpinBox clamps 250 to its maximum, so the model receives "100".
    spin->setValue(250);
    delegate.setModelData(spin, &model, model.FindById(3));
    EXPECT_EQ(model.FindById(3).data(Qt::EditRole).toString(), QStringLiteral("100"));

    auto choice = editor(4);
    auto* box = qobject_cast<QComboBox*>(choice.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    delegate.setEditorData(box, model.FindById(4));
    EXPECT_EQ(box->currentText(), QStringLiteral("b"));

    auto text = editor(5);
    // Max 0 leaves the line edit at Qt's default length of 32767.
    EXPECT_EQ(qobject_cast<QLineEdit*>(text.get())->maxLength(), 32767) << "no maximum: no limit";
    auto ip = editor(6);
    ASSERT_NE(qobject_cast<QLineEdit*>(ip.get()), nullptr);
    int pos = 0;
    QString bad = QStringLiteral("300.1.1.1");
    // 300 is not a valid octet, so the validator rejects the address outright.
    EXPECT_EQ(qobject_cast<QLineEdit*>(ip.get())->validator()->validate(bad, pos), QValidator::Invalid);
    EXPECT_EQ(editor(7), nullptr) << "buttons toggle in place";
}

TEST_F(WindowTest, ConfigViewToolbarAndSave)
{
    CDevConfigView view(ui);
    view.show();
    // The option row shows translated texts while its key and option values stay untranslated
    // keys.
    PropItem nodeType = Row(5, T("WorkType_QorMesh"), PROP_KIND_OPTION, T("coordinator_dev"), 0, 0,
        { T("coordinator_dev"), T("router_dev") });
    nodeType.key = QStringLiteral("WorkType_QorMesh");
    nodeType.options = { { T("coordinator_dev"), QStringLiteral("coordinator_dev") },
        { T("router_dev"), QStringLiteral("router_dev") } };
    const std::vector<PropItem> rows { Row(2, QStringLiteral("name"), PROP_KIND_TEXT, QStringLiteral("old"), 0, 16),
        nodeType };
    DeviceInfo info;
    info.role = DeviceRole::Local;
    info.workType = QStringLiteral("QorMesh");
    info.address = QStringLiteral("0x0000");
    info.channel = QStringLiteral("20");
    // Work type and device kind are set in the hub first, since the toolbar below depends on them
    // along with the loaded device.
    hub.SetWorkType(WORK_TYPE_QORMESH);
    hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    // Registered so that hub.Send to WND_CONFIG reaches this view.
    hub.RegisterWindow(WND_CONFIG, &view);
    hub.Send<MSG_DEVICE_LOADED>(WND_CONFIG, info, rows);

    // The caption ends with the work type, address and channel from the DeviceInfo.
    EXPECT_TRUE(view.CaptionBar()->text().endsWith(
        QStringLiteral(":QorMesh, %1:0x0000, %2:20").arg(T("dev_addr"), T("dev_channel"))));
    EXPECT_TRUE(view.Action(CMD_CFG_WHITELIST)->isVisible()) << "a coordinator has a white list";
    EXPECT_FALSE(view.Action(CMD_CFG_BLACKLIST)->isVisible());
    EXPECT_TRUE(view.Action(CMD_CFG_GROUP)->isVisible());
    EXPECT_TRUE(view.Action(CMD_CFG_MAKE_NET)->isVisible());
    EXPECT_FALSE(view.Action(CMD_CFG_ROUTER)->isVisible());
    // The group button shows for a coordinator but stays disabled while no tool is registered for
    // it, with a tooltip saying so.
    EXPECT_FALSE(view.Action(CMD_CFG_GROUP)->isEnabled()) << "no group tool registered";
    EXPECT_EQ(view.Action(CMD_CFG_GROUP)->toolTip(), T("tip_tool_not_built"));

    // An open editor commits on save; the rows as edited go with the save.
    const QModelIndex name = view.Model()->FindById(2);
    // Making the row current opens its line editor in place, which the test then types into
    // without committing.
    view.Grid()->setCurrentIndex(name);
    auto* editor = qobject_cast<QLineEdit*>(view.Grid()->indexWidget(name));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("new name"));
    std::vector<PropItem> saved;
    struct SaveWatch : CBaseController {
        std::vector<PropItem>* seen;
        explicit SaveWatch(std::vector<PropItem>* s)
            : seen(s)
        {
        }
        // Copies the rows of each save request and returns false for every event.
        bool OnEvent(const HubEvent& event) override
        {
            if (const auto* save = event.As<MSG_SAVE_CONFIG>())
                *seen = save->arg1;
            return false;
        }
    };
    hub.AddController(CTRL_NET_DEVICE, std::make_unique<SaveWatch>(&saved));
    // Saving first commits the open editor, so the saved row already holds "new name".
    view.Action(CMD_CFG_SAVE)->trigger();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].value, QStringLiteral("new name"));
    EXPECT_EQ(rows[0].value, QStringLiteral("old")) << "the window never writes into what it was given";

    // A disconnect empties the grid and hides the device-dependent group button.
    hub.Broadcast<MSG_DISCONNECTED>();
    EXPECT_TRUE(view.Model()->IsEmpty());
    EXPECT_FALSE(view.Action(CMD_CFG_GROUP)->isVisible());
    EXPECT_TRUE(view.Action(CMD_CFG_WHITELIST)->isVisible()) << "the white list button keeps its state";
    // Unregistered before the local view is destroyed, since the fixture's hub lives longer.
    hub.RegisterWindow(WND_CONFIG, nullptr);
}

TEST_F(WindowTest, ConfigViewShowsRowsNeverReadAsNotLoadedWithSaveDisabled)
{
    CDevConfigView view(ui);
    view.show();
    hub.RegisterWindow(WND_CONFIG, &view);
    const std::vector<PropItem> rows { Row(2, QStringLiteral("name"), PROP_KIND_TEXT, QString(), 0, 16) };
    DeviceInfo info;
    info.notLoaded = true;
    // notLoaded marks the rows as never read: a notice, save disabled and every row read-only.
    hub.Send<MSG_DEVICE_LOADED>(WND_CONFIG, info, rows);
    EXPECT_TRUE(view.NotLoadedNotice()->isVisible());
    EXPECT_EQ(view.NotLoadedNotice()->text(), T("tip_not_loaded_read_again"));
    EXPECT_FALSE(view.Action(CMD_CFG_SAVE)->isEnabled());
    EXPECT_TRUE(view.Model()->FindById(2).data(CPropertyGridModel::ReadOnlyRole).toBool());

    info.notLoaded = false; // read again, successfully
    // A later successful load of the same rows hides the notice and enables save again.
    hub.Send<MSG_DEVICE_LOADED>(WND_CONFIG, info, rows);
    EXPECT_FALSE(view.NotLoadedNotice()->isVisible());
    EXPECT_TRUE(view.Action(CMD_CFG_SAVE)->isEnabled());
    hub.RegisterWindow(WND_CONFIG, nullptr);
}

// The action of a window that has the shortcut.
QAction* ShortcutAction(QWidget& window, QKeySequence::StandardKey key)
{
    // Returns the first child action bound to the standard key, or nullptr when none is.
    for (QAction* action : window.findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(key))
            return action;
    return nullptr;
}

TEST_F(WindowTest, ConfigViewShortcutsFilterAndUnsavedEdits)
{
    CDevConfigView view(ui);
    view.show();
    struct Watch : CBaseController {
        std::vector<PropItem> saved;
        int loads = 0;
        // Records the rows of the last save and counts load requests, returning false for every
        // event.
        bool OnEvent(const HubEvent& event) override
        {
            if (const auto* save = event.As<MSG_SAVE_CONFIG>())
                saved = save->arg1;
            loads += event.As<MSG_LOAD_DEVICE>() != nullptr ? 1 : 0;
            return false;
        }
    };
    auto owned = std::make_unique<Watch>();
    Watch& watch = *owned;
    hub.AddController(CTRL_NET_DEVICE, std::move(owned));
    DeviceInfo info;
    info.handle = 7;
    const std::vector<PropItem> rows { Row(2, QStringLiteral("name"), PROP_KIND_TEXT, QStringLiteral("old"), 0, 16),
        Row(6, QStringLiteral("channel"), PROP_KIND_RANGE, QStringLiteral("11"), 11, 26) };
    // Delivered straight to the view, without registering it in the hub.
    DeliverEvent<MSG_DEVICE_LOADED>(view, info, rows);
    CPropertyGridModel& model = *view.Model();
    const QModelIndex name = model.FindById(2);

    // Ctrl+F goes to the filter, which keeps only the matching settings.
    ASSERT_NE(ShortcutAction(view, QKeySequence::Find), nullptr);
    ShortcutAction(view, QKeySequence::Find)->trigger();
    // "CHAN" still matches "channel", so the filter ignores case; the name row is hidden, and
    // clearing the filter shows it again.
    view.Filter()->setText(QStringLiteral("CHAN"));
    EXPECT_TRUE(view.Grid()->isRowHidden(name.row(), name.parent()));
    EXPECT_FALSE(view.Grid()->isRowHidden(model.FindById(6).row(), name.parent()));
    view.Filter()->clear();
    EXPECT_FALSE(view.Grid()->isRowHidden(name.row(), name.parent()));

    // An edit not saved yet: F5 and closing ask first, and a No keeps it.
    ASSERT_TRUE(model.SetValueText(name, QStringLiteral("new")));
    // The value changed through the model counts as unsaved, so with No the refresh asks first and
    // sends no load.
    boxes.answer = MB_NO;
    ASSERT_NE(ShortcutAction(view, QKeySequence::Refresh), nullptr);
    ShortcutAction(view, QKeySequence::Refresh)->trigger();
    EXPECT_EQ(watch.loads, 0);
    EXPECT_EQ(boxes.Texts().back(), T("tip_unsaved_changes"));
    int mayClose = 1;
    // The close query comes back with 0, so the program would stay open, and the leave guard
    // reports the same.
    DeliverEvent<MSG_QUERY_CLOSE>(view, mayClose);
    EXPECT_EQ(mayClose, 0);
    EXPECT_FALSE(ui.leaveGuard.MayLeave());

    // Ctrl+S saves the edit; a Yes leaves an unsaved one for the module read again.
    ASSERT_NE(ShortcutAction(view, QKeySequence::Save), nullptr);
    // After this save nothing is unsaved, so the refresh with Yes sends exactly one load.
    ShortcutAction(view, QKeySequence::Save)->trigger();
    ASSERT_EQ(watch.saved.size(), 2u);
    EXPECT_EQ(watch.saved[0].value, QStringLiteral("new"));
    boxes.answer = MB_YES;
    ShortcutAction(view, QKeySequence::Refresh)->trigger();
    EXPECT_EQ(watch.loads, 1);
}

TEST_F(WindowTest, ConfigViewAsksBeforeResetAndRestore)
{
    CDevConfigView view(ui);
    int resets = 0;
    struct ResetWatch : CBaseController {
        int* count;
        explicit ResetWatch(int* c)
            : count(c)
        {
        }
        bool OnEvent(const HubEvent& event) override
        {
            // Counts both kinds of request together, so two Yes answers make 2.
            if (event.As<MSG_RESET_DEVICE>() != nullptr || event.As<MSG_RESTORE_DEFAULT>() != nullptr)
                ++*count;
            return false;
        }
    };
    hub.AddController(CTRL_NET_DEVICE, std::make_unique<ResetWatch>(&resets));
    // With No each command asks its own question and sends nothing.
    boxes.answer = MB_NO;
    view.OnCommand(CMD_CFG_RESET);
    view.OnCommand(CMD_CFG_RESTORE);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(boxes.Texts(), (QStringList { T("tip_sure_reset"), T("tip_sure_restore") }));
    boxes.answer = MB_YES;
    view.OnCommand(CMD_CFG_RESET);
    view.OnCommand(CMD_CFG_RESTORE);
    EXPECT_EQ(resets, 2);
}

TEST_F(WindowTest, DeviceTreeRowsMenuAndButtons)
{
    // One tree gets a context with an empty tool registry, the other the fixture's registry, where
    // the remote search tool is registered before that tree is built.
    CToolRegistry none;
    CUiContext withoutTools { hub, texts, messenger, none };
    CDeviceDlg tree(withoutTools);
    tools.Register(CMD_DEV_REMOTE_SEARCH, [](CUiContext&, QWidget*, const QVariantMap&) {});
    CDeviceDlg withTool(ui);
    DeviceInfo local;
    local.handle = 1;
    local.role = DeviceRole::Local;
    local.workType = T("tip_dbclick");
    DeliverEvent<MSG_DEVICE_ADDED>(withTool, local);
    // The add-remote button needs a known local address as well as the search tool.
    EXPECT_FALSE(withTool.AddRemoteButton()->isEnabled()) << "address not known yet";
    local.address = QStringLiteral("0x0000");
    // The same handle delivered again updates its row, so the count stays 1.
    DeliverEvent<MSG_DEVICE_ADDED>(withTool, local);
    EXPECT_TRUE(withTool.AddRemoteButton()->isEnabled());
    EXPECT_EQ(withTool.Model()->DeviceCount(), 1);
    DeliverEvent<MSG_DEVICE_ADDED>(tree, local);
    EXPECT_FALSE(tree.AddRemoteButton()->isEnabled()) << "without the search tool the button stays off";

    DeviceInfo remote = local;
    remote.handle = 100;
    remote.role = DeviceRole::Remote;
    DeliverEvent<MSG_DEVICE_ADDED>(withTool, remote);
    auto localMenu = withTool.CreateRowMenu(1);
    ASSERT_NE(localMenu, nullptr);
    EXPECT_FALSE(localMenu->actions()[1]->isEnabled()) << "the local module cannot be deleted";
    auto remoteMenu = withTool.CreateRowMenu(100);
    EXPECT_TRUE(remoteMenu->actions()[1]->isEnabled());
    // Entry 1 of the row menu removes the device; triggered for handle 100 it takes the remote row
    // out and leaves the local one.
    remoteMenu->actions()[1]->trigger();
    EXPECT_EQ(withTool.Model()->DeviceCount(), 1);

    // A disconnect drops every device and turns the add-remote button off again.
    DeliverEvent<MSG_DISCONNECTED>(withTool);
    EXPECT_EQ(withTool.Model()->DeviceCount(), 0);
    EXPECT_FALSE(withTool.AddRemoteButton()->isEnabled());
}

// Builds a batch of one record; the direction's byte counter is the record length plus the dropped
// bytes, so Traffic(true, {0x41}, 5000) counts 5001 received.
TrafficBatch Traffic(bool received, Bytes bytes, uint64_t dropped = 0)
{
    RwRecord record;
    record.received = received;
    record.length = static_cast<int>(bytes.size());
    // A fixed time stamp; the test checks only what follows the bracketed time.
    record.time = 1700000000;
    TrafficBatch batch;
    (received ? batch.receivedBytes : batch.sentBytes) = bytes.size() + dropped;
    batch.droppedBytes = dropped;
    record.bytes = std::move(bytes);
    batch.records.push_back(std::move(record));
    return batch;
}

TEST_F(WindowTest, TerminalShowsTrafficAndCounts)
{
    COutputDlg terminal(ui);
    QString counters;
    // The shell signal carries the counter text; the lambda keeps its last value.
    QObject::connect(&ui.shell, &CShellSignals::countersChanged, [&](const QString& text) { counters = text; });
    const TrafficBatch sent = Traffic(false, { 0xAB, 0xBC });
    const TrafficBatch received = Traffic(true, { 0x41, 0x42, 0x43 });
    DeliverEvent<MSG_RW_DATA>(terminal, sent);
    DeliverEvent<MSG_RW_DATA>(terminal, received);
    // With hex display off, the same three bytes show as their characters, "ABC".
    terminal.HexShow()->setChecked(false);
    DeliverEvent<MSG_RW_DATA>(terminal, received);
    const QString log = QStringLiteral("log line\r\n");
    DeliverEvent<MSG_LOG_TEXT>(terminal, log);
    // The log text's CRLF ends a single line, so the fourth line is "log line" alone.
    const QStringList lines = terminal.View()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("][%1] AB BC").arg(T("send")))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("][%1] 41 42 43").arg(T("recv"))));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("][%1] ABC").arg(T("recv"))));
    EXPECT_EQ(lines[3], QStringLiteral("log line"));
    // 2 bytes sent; 3 received twice make 6.
    EXPECT_EQ(counters, QStringLiteral("S:2  R:6"));

    // A terminal that fell behind says how much it did not show, and counts it.
    DeliverEvent<MSG_RW_DATA>(terminal, Traffic(true, { 0x41 }, 5000));
    // 6 + 1 + 5000 dropped give 5007 received; the 5000 also appear in a notice and in
    // NotShownCount.
    EXPECT_TRUE(
        terminal.View()->toPlainText().endsWith(FillNumber(T("tip_bytes_not_shown"), 5000) + QLatin1Char('\n')));
    EXPECT_EQ(counters, QStringLiteral("S:2  R:5007"));
    EXPECT_EQ(terminal.NotShownCount(), 5000u);

    // With a limit of 10 the full view is cleared and only the new log line remains.
    terminal.SetOutputLimit(10); // a full view starts again with the next text
    DeliverEvent<MSG_LOG_TEXT>(terminal, log);
    EXPECT_EQ(terminal.View()->toPlainText(), QStringLiteral("log line\n"));
    terminal.WordWrap()->setChecked(true);
    EXPECT_EQ(terminal.View()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // Clearing empties the view and resets both counters.
    terminal.Clear();
    EXPECT_TRUE(terminal.View()->toPlainText().isEmpty());
    EXPECT_EQ(counters, QStringLiteral("S:0  R:0"));
}

TEST_F(WindowTest, TerminalSendsHexAndTextAndStopsAutoSendOnFailure)
{
    COutputDlg terminal(ui);
    // Spaces separate hex bytes and a single digit makes a byte, so "01 2 ff" sends 01 02 FF.
    terminal.Input()->setText(QStringLiteral("01 2 ff"));
    QTest::keyClick(terminal.Input(), Qt::Key_Return);
    ASSERT_EQ(device->Writes().size(), 1u);
    EXPECT_EQ(device->Writes()[0], (Bytes { 0x01, 0x02, 0xFF }));

    terminal.Input()->setText(QStringLiteral("123"));
    // "123" is refused with the hex error and nothing is written.
    EXPECT_FALSE(terminal.Send());
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_send_err_hex") });

    boxes.Clear();
    terminal.HexSend()->setChecked(false);
    // In text mode the newline option appends CR LF after "AT".
    terminal.AppendNewLine()->setChecked(true);
    terminal.Input()->setText(QStringLiteral("AT"));
    EXPECT_TRUE(terminal.Send());
    EXPECT_EQ(device->Writes().back(), (Bytes { 0x41, 0x54, 0x0D, 0x0A }));

    // Auto send repeats until a write fails; then one warning and the tick clears.
    terminal.Period()->setText(QStringLiteral("1"));
    // With a period of 1 the sends repeat; the test waits for five writes before the device starts
    // failing.
    terminal.AutoSend()->setChecked(true);
    ASSERT_TRUE(WaitFor([&] { return device->Writes().size() >= 5; }));
    // From now on the recorder's writes fail, which must untick auto send after a single warning.
    device->ok = 0;
    ASSERT_TRUE(WaitFor([&] { return !terminal.AutoSend()->isChecked(); }));
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_data_send_failed") });
}

TEST_F(WindowTest, MenuEditOffersItsItemsByState)
{
    CMenuEdit edit(ui);
    edit.setText(QStringLiteral("abc"));
    // With the cursor at 0 and nothing selected, copy is disabled.
    edit.setCursorPosition(0);
    auto menu = edit.CreateMenu();
    QStringList enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->text();
    EXPECT_FALSE(enabled.contains(T("menu_copy")));
    EXPECT_FALSE(enabled.contains(T("menu_sel_all"))) << "empty selection at the start";
    // Selecting two characters enables copy, cut and select all.
    edit.setSelection(0, 2);
    menu = edit.CreateMenu();
    enabled.clear();
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->text();
    EXPECT_TRUE(enabled.contains(T("menu_copy")));
    EXPECT_TRUE(enabled.contains(T("menu_cut")));
    EXPECT_TRUE(enabled.contains(T("menu_sel_all")));
    // Eight actions, separators included.
    EXPECT_EQ(menu->actions().size(), 8);
}

// ---- Command list ---------------------------------------------------------------------

class CommandListTest : public WindowTest {
protected:
    // Declared before user, so dir exists when user's path is built from it.
    QTemporaryDir dir;
    QString user = dir.filePath(QStringLiteral("cmd.xml"));
    QString shipped = GetProgramDir() + QStringLiteral("cmd_default.xml");
    CTerminalSender sender { hub, texts, messenger };

    std::unique_ptr<CCommandDlg> Open()
    {
        // The user file serves as both the read and the save path, with the shipped list behind
        // it; Reload fills the tabs before the dialog is returned.
        auto dlg
            = std::make_unique<CCommandDlg>(ui, sender, nullptr, std::make_unique<CCommandStore>(user, user, shipped));
        dlg->Reload();
        return dlg;
    }
};

TEST_F(CommandListTest, LoadEditSaveAndReload)
{
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), T("title_command"));
    ASSERT_GE(dlg->Tabs()->count(), 6);
    // The protocol name matches the tab text regardless of case; an empty name selects the first
    // tab.
    dlg->SelectProtocol(QStringLiteral("qornet"));
    EXPECT_EQ(dlg->Tabs()->tabText(dlg->Tabs()->currentIndex()), QStringLiteral("QORNET"));
    dlg->SelectProtocol(QString());
    EXPECT_EQ(dlg->Tabs()->currentIndex(), 0);

    CCommandTableModel* first = dlg->ModelAt(0);
    const int rows = first->rowCount();
    EXPECT_TRUE(dlg->TableAt(0)->isColumnHidden(CCommandTableModel::ColComment));
    first->setData(first->index(0, CCommandTableModel::ColName), QStringLiteral("edited"), Qt::EditRole);
    dlg->AddCommand();
    EXPECT_EQ(first->rowCount(), rows + 1);
    // The new row's number is rows + 1, so with 5 rows loaded it is named with 6.
    EXPECT_EQ(first->Row(rows).name, FillNumber(T("fmt_cmd_name"), rows + 1));

    // Remove asks first; Cancel keeps the rows.
    dlg->TableAt(0)->selectRow(1);
    // Removal asks first; Cancel keeps the selected row.
    boxes.answer = MB_CANCEL;
    dlg->RemoveSelected();
    EXPECT_EQ(first->rowCount(), rows + 1);
    boxes.answer = MB_OK;
    dlg->RemoveSelected();
    EXPECT_EQ(first->rowCount(), rows);

    dlg->show();
    dlg->close(); // closing saves
    const auto saved = ReadCommandFile(user);
    ASSERT_TRUE(saved);
    // The first row of the first shown list holds the edited name after the round trip.
    EXPECT_EQ(saved->shown[0].rows[0].name, QStringLiteral("edited"));

    auto again = Open();
    EXPECT_EQ(again->ModelAt(0)->Row(0).name, QStringLiteral("edited"));
    // The added and the removed row cancel out, so the count is as first loaded.
    EXPECT_EQ(again->ModelAt(0)->rowCount(), rows);

    // Restore default deletes "cmd.xml" and shows the shipped lists again.
    again->Tabs()->setCurrentIndex(2);
    // Restore keeps the current tab and deletes the user file; the next close writes it again.
    again->RestoreDefault();
    EXPECT_EQ(again->Tabs()->currentIndex(), 2);
    EXPECT_NE(again->ModelAt(0)->Row(0).name, QStringLiteral("edited"));
    EXPECT_FALSE(QFile::exists(user));
    again->show();
    again->close();
    EXPECT_TRUE(QFile::exists(user)) << "closing writes the default content";
}

TEST_F(CommandListTest, FilterAndSendRows)
{
    auto dlg = Open();
    CCommandTableModel* first = dlg->ModelAt(0);
    // Filtering by row 1's name keeps row 1 shown; row 0 stays shown only if its name contains
    // that text.
    dlg->Filter()->setText(first->Row(1).name);
    EXPECT_FALSE(dlg->TableAt(0)->isRowHidden(1));
    EXPECT_TRUE(dlg->TableAt(0)->isRowHidden(0) || first->Row(0).name.contains(first->Row(1).name));
    // A filter of only spaces counts as no filter.
    dlg->Filter()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dlg->TableAt(0)->isRowHidden(0));

    // SendRow writes the row's data parsed as hex, up to 1024 bytes, as the expected value shows.
    ASSERT_TRUE(dlg->SendRow(0, 0));
    EXPECT_EQ(device->Writes().back(), ParseHexBytes(first->Row(0).data, 1024).bytes);
    // "ABC" is not valid hex, so SendRow fails with the hex warning.
    first->setData(first->index(0, CCommandTableModel::ColData), QStringLiteral("ABC"), Qt::EditRole);
    EXPECT_FALSE(dlg->SendRow(0, 0));
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_send_err_hex") });
}

TEST_F(CommandListTest, TerminalOpensTheModulesTabAndKeepsEditsWhenTheProgramCloses)
{
    COutputDlg terminal(ui);
    // The terminal gets a store on the user file, so its saves can be read back.
    terminal.SetCommandStore(std::make_unique<CCommandStore>(user, user, shipped));
    hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    hub.SetWorkType(WORK_TYPE_DOZEBEE);
    // With the Zigbee kind and the DozeBee work type the list opens on the "DozeBee" tab.
    terminal.ShowCommandList();
    CCommandDlg* dlg = terminal.CommandDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    const int tab = dlg->Tabs()->currentIndex();
    EXPECT_EQ(dlg->Tabs()->tabText(tab), QStringLiteral("DozeBee"));
    const int rows = dlg->ModelAt(tab)->rowCount();
    dlg->AddCommand();

    // The program's closing event makes the terminal save the list, the added row included.
    DeliverEvent<MSG_CLOSING>(terminal);
    const auto saved = ReadCommandFile(user);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->shown[static_cast<size_t>(tab)].rows.size(), static_cast<size_t>(rows + 1));

    dlg->hide();
    // Shown again with the LoRa kind, the same dialog switches to the "LoRa" tab.
    hub.SetDeviceKind(DEV_KIND_LORA);
    terminal.ShowCommandList();
    EXPECT_EQ(terminal.CommandDialog(), dlg) << "created once and kept";
    EXPECT_EQ(dlg->Tabs()->tabText(dlg->Tabs()->currentIndex()), QStringLiteral("LoRa"));
}

TEST_F(CommandListTest, MissingListsWarnWithThePath)
{
    // With the shipped list missing and no user file yet, no tab is loaded and one warning names
    // the shipped path.
    shipped = dir.filePath(QStringLiteral("none.xml"));
    auto dlg = Open();
    EXPECT_EQ(dlg->Tabs()->count(), 0);
    EXPECT_EQ(boxes.Texts(), QStringList { QStringLiteral("Load file error, ") + shipped });
}

} // namespace
