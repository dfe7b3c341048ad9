// The frame tools on the road against radiosim on a pseudo-terminal: a frame
// built in the generator reaches the module, and its reply is decoded live in
// the terminal and, pasted, in the interpreter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include "child_process.h"
#include "frame_fixture.h"
#include "models/frames/frame_decoder.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/tools/frame_generator/frames_generator.h"
#include "ui/tools/frame_interpreter/frames_interpreter_dlg.h"
#include "ui/widgets/frame_property.h"

namespace {

// Each test starts radiosim on a pseudo-terminal in a short /tmp folder, builds the whole frame,
// opens that port on the serial page and connects, so the hub works in QorMesh mode before the
// test body runs.
class FrameToolsRoadTest : public FrameTest {
protected:
    QTemporaryDir ptyDir { QStringLiteral("/tmp/rdft-XXXXXX") }; // short: port names hold 31 characters
    testsupport::ChildProcess sim;

    void SetUp() override
    {
        const std::string simPath = testsupport::binDir() + "/radiosim";
        struct stat info { };
        // Without a built radiosim the test is skipped instead of failing.
        if (::stat(simPath.c_str(), &info) != 0)
            GTEST_SKIP() << "radiosim is not built";
        const QString port = ptyDir.filePath(QStringLiteral("tty"));
        ASSERT_TRUE(sim.start({ simPath, "--pty", port.toStdString() }));
        // radiosim must print its ready line before the frame is built and the port opened.
        ASSERT_TRUE(sim.waitForLine("radiosim ready", 5000));
        FrameTest::SetUp();
        CConnectDlg* serial = ConnectPage()->SerialPage();
        serial->SetPort(port);
        serial->OpenButton()->click();
        // On failure the message boxes shown so far are printed, joined by '|'.
        ASSERT_TRUE(serial->IsPortOpen()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        serial->ConnectButton()->click();
        ASSERT_EQ(hub.GetWorkType(), WORK_TYPE_QORMESH);
    }
};

TEST_F(FrameToolsRoadTest, AFrameFromTheGeneratorIsAnsweredAndDecoded)
{
    COutputDlg* terminal = Terminal();
    // The terminal is cleared and decoding turned on before anything is sent, so every line it
    // later shows comes from this exchange.
    terminal->Clear();
    terminal->DecodeFrames()->setChecked(true);

    frame->OnCommand(CMD_FRAMES_GENERATOR);
    auto* generator = frame->findChild<CFramesGenerator*>();
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->isVisible());
    // Filtering on the frame code 0xd1 leaves the read-local-configuration frame selected, whose
    // bytes must be AB BC CD D1 AA.
    generator->FilterEdit()->setText(QStringLiteral("0xd1"));
    const QString readName = T("frm_zb_read_local_cfg");
    ASSERT_TRUE(generator->FrameBox()->currentText().contains(readName))
        << generator->FrameBox()->currentText().toStdString();
    EXPECT_EQ(generator->GeneratedText()->toPlainText(), QStringLiteral("AB BC CD D1 AA"));
    generator->SendButton()->click();
    // A failed send would show a box, so none may have appeared; radiosim then logs the bytes it
    // read.
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sim.waitForLine("rx AB BC CD D1 AA", 5000, nullptr, 0));

    // The request and the module's reply, each with its decoded line under it.
    const QString reply = T("frm_zb_local_cfg_rsp_qormesh");
    // Decoded lines begin with "↳ " under their raw line; this waits until the reply's decoded
    // line appears.
    ASSERT_TRUE(WaitFor([&] { return terminal->View()->toPlainText().contains(QStringLiteral("\u21B3 ") + reply); }))
        << terminal->View()->toPlainText().toStdString();
    const QStringList lines = terminal->View()->toPlainText().split(QLatin1Char('\n'));
    qsizetype replyLine = -1;
    // The last line holding the decoded reply is kept; it must not be the first line, since the
    // raw reply comes before it.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].contains(QStringLiteral("\u21B3 ") + reply))
            replyLine = i;
    ASSERT_GT(replyLine, 0);
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("\u21B3 ") + readName));
    EXPECT_TRUE(lines[replyLine].contains(QStringLiteral("Coordinator"))) << lines[replyLine].toStdString();

    // The received bytes, pasted into the interpreter.
    const QString recv = QStringLiteral("][%1] ").arg(T("recv"));
    QString received;
    for (const QString& line : lines)
        if (line.contains(recv))
            received += line.mid(line.indexOf(recv) + recv.size()) + QLatin1Char('\n');
    frame->OnCommand(CMD_FRAMES_INTERPRETER);
    auto* interpreter = frame->findChild<CFramesInterpreterDlg*>();
    ASSERT_NE(interpreter, nullptr);
    interpreter->Input()->setPlainText(received);
    // The interpreter must not report failure, and one top-level row must start with the reply's
    // name.
    EXPECT_NE(interpreter->StatusLine()->text(), T("tip_interpret_failed"));
    QTreeWidget* tree = interpreter->Grid()->Tree();
    bool found = false;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        found = found || tree->topLevelItem(i)->text(0).startsWith(reply);
    EXPECT_TRUE(found) << received.toStdString();

    // Decoding off: the traffic goes on, without decoded lines.
    terminal->DecodeFrames()->setChecked(false);
    terminal->Clear();
    generator->SendButton()->click();
    ASSERT_TRUE(WaitFor([&] { return terminal->View()->toPlainText().contains(recv); }));
    EXPECT_FALSE(terminal->View()->toPlainText().contains(QStringLiteral("\u21B3")));
}

} // namespace
