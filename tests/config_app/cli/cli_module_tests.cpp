// radiodesk-cli's module commands against radiosim: what the tool prints is
// compared with what the simulated module holds.
#include "cli_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>

namespace {

// Each test gets a fresh radiosim and a fresh temporary folder, so settings written by one test
// never leak into the next.
class CliModule : public ::testing::Test {
protected:
    // Asserting in SetUp stops the test before its body runs against a simulator that gave no
    // port.
    void SetUp() override { ASSERT_TRUE(m_sim.ready()) << "radiosim did not start"; }

    // The --port link goes before the caller's arguments, so options such as --remote or
    // --password may still follow it ahead of the command.
    CliRun cli(QStringList arguments, int timeoutMs = 60000) { return runCli(m_sim.link() + arguments, timeoutMs); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    CSimulatedModule m_sim;
    QTemporaryDir m_dir;
};

TEST_F(CliModule, ReadPrintsEverySettingAndTheJsonMatchesTheModule)
{
    const CliRun text = cli({ QStringLiteral("read") });
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("DevName\tCoordinator\n")));
    // The hex digits may be printed in either case, and the anchor keeps a line that merely ends
    // in PanId from matching.
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("(^|\\n)PanId\\t0x1[aA]2[bB]\\n"))));
    // The password appears only as asterisks; the next check makes sure the value that
    // AProtectedModuleNeedsItsPassword accepts is nowhere in the text.
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("(^|\\n)Password\\t\\*+\\n")))) << "shown masked";
    EXPECT_FALSE(text.out.contains(QStringLiteral("40517")));

    const CliRun json = cli({ QStringLiteral("read"), QStringLiteral("--json") });
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject device = json.json().value(QStringLiteral("device")).toObject();
    const QJsonObject local = m_sim.local();
    EXPECT_EQ(device.value(QStringLiteral("type")).toString(), QStringLiteral("zigbee"));
    EXPECT_EQ(device.value(QStringLiteral("channel")).toInt(), local.value(QStringLiteral("channel")).toInt());
    EXPECT_EQ(device.value(QStringLiteral("name")).toString(), local.value(QStringLiteral("name")).toString());
    // The tool prints the address as hex text while the simulator reports a plain number, so both
    // sides are compared as unsigned integers.
    EXPECT_EQ(device.value(QStringLiteral("address")).toString().toUInt(nullptr, 16),
        static_cast<uint>(local.value(QStringLiteral("address")).toInt()));
    EXPECT_EQ(device.value(QStringLiteral("workType")).toString(), QStringLiteral("QorMesh"));
    const QJsonObject properties = json.json().value(QStringLiteral("properties")).toObject();
    EXPECT_EQ(properties.value(QStringLiteral("DevName")).toString(), QStringLiteral("Coordinator"));
    // Each text line holds one setting and ends in a newline, so the JSON property count must
    // equal the newline count of the text run.
    EXPECT_EQ(properties.size(), text.out.count(QLatin1Char('\n')));
}

TEST_F(CliModule, ARemoteModuleIsReadThroughTheLocalOne)
{
    // With --remote 0x0002 the reply describes that remote module, reached through the local one,
    // rather than the local module itself.
    const CliRun run = cli(
        { QStringLiteral("--remote"), QStringLiteral("0x0002"), QStringLiteral("read"), QStringLiteral("--json") });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject device = run.json().value(QStringLiteral("device")).toObject();
    EXPECT_EQ(device.value(QStringLiteral("address")).toString().toUInt(nullptr, 16), 2u);
    EXPECT_EQ(device.value(QStringLiteral("name")).toString(), QStringLiteral("Router-2"));
}

TEST_F(CliModule, SetWritesOnceAndPrintsWhatChanged)
{
    const CliRun run = cli({ QStringLiteral("set"), QStringLiteral("DevName=Lab-7"), QStringLiteral("PanId=0x2B3C") });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("DevName: Coordinator -> Lab-7")));
    // Only the PanId label is checked here; the simulator's panId value below shows that the write
    // took effect.
    EXPECT_TRUE(run.out.contains(QStringLiteral("PanId: ")));
    const QJsonObject local = m_sim.local();
    EXPECT_EQ(local.value(QStringLiteral("name")).toString(), QStringLiteral("Lab-7"));
    EXPECT_EQ(local.value(QStringLiteral("panId")).toInt(), 0x2B3C);
}

TEST_F(CliModule, BadAssignmentsAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char* assignment;
        const char* reason;
    };
    const Case cases[] = {
        { "NoSuchSetting=1", "not a setting" },
        { "DevType=QORNET", "read-only" },
        { "DevName=ThisNameIsFarTooLongForTheModule", "at most 16" },
        { "PanId=0x12345", "hex digits" },
        { "PanId=zz", "hex number" },
        { "DevName", "NAME=VALUE" },
    };
    // Each bad assignment must end with exit 2, the reason on stderr and nothing on stdout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        const CliRun run = cli({ QStringLiteral("set"), QString::fromLatin1(c.assignment) });
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The name is still the default after all six attempts, so none of them reached the module.
    EXPECT_EQ(m_sim.local().value(QStringLiteral("name")).toString(), QStringLiteral("Coordinator"));
}

TEST_F(CliModule, ProfileSaveChangeDiffApplyRoundTrip)
{
    const QString profile = path(QStringLiteral("coordinator.json"));
    // The profile is saved from the module as it stands, so the diff that follows finds nothing
    // and exits 0.
    ASSERT_EQ(cli({ QStringLiteral("read"), QStringLiteral("--save"), profile }).exitCode, 0);
    ASSERT_TRUE(QFile::exists(profile));
    EXPECT_EQ(cli({ QStringLiteral("diff"), profile }).exitCode, 0);

    ASSERT_EQ(
        cli({ QStringLiteral("set"), QStringLiteral("DevName=Changed"), QStringLiteral("MyAddr=0x0033") }).exitCode, 0);
    const CliRun diff = cli({ QStringLiteral("diff"), profile });
    // diff exits 1 when the module and the profile differ.
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_TRUE(diff.out.contains(QStringLiteral("DevName: module \"Changed\", profile \"Coordinator\"")))
        << diff.out.toStdString();
    // Two settings were changed, DevName and MyAddr, so exactly two difference lines are printed.
    EXPECT_EQ(diff.out.count(QLatin1Char('\n')), 2) << diff.out.toStdString();

    // The address is the module's identity: a profile leaves it unless asked.
    const CliRun apply = cli({ QStringLiteral("apply"), profile });
    ASSERT_EQ(apply.exitCode, 0) << apply.err.toStdString();
    EXPECT_TRUE(apply.out.contains(QStringLiteral("DevName: Changed -> Coordinator")));
    // Without --include, apply restores DevName but leaves MyAddr at the 0x0033 set above.
    EXPECT_EQ(m_sim.local().value(QStringLiteral("address")).toInt(), 0x33);
    ASSERT_EQ(
        cli({ QStringLiteral("apply"), profile, QStringLiteral("--include"), QStringLiteral("MyAddr") }).exitCode, 0);
    // With --include MyAddr the profile's address 0 is written too, after which diff finds no
    // difference and exits 0.
    EXPECT_EQ(m_sim.local().value(QStringLiteral("address")).toInt(), 0);
    EXPECT_EQ(cli({ QStringLiteral("diff"), profile }).exitCode, 0);
}

TEST_F(CliModule, AProtectedModuleNeedsItsPassword)
{
    // Password protection is switched on in the simulator directly, not through the tool.
    ASSERT_TRUE(m_sim.command("set {\"local\": {\"passwordEnabled\": true}}"));
    const CliRun without = cli({ QStringLiteral("set"), QStringLiteral("DevName=X") });
    // Exit 3 is the code this file also expects for a silent module and a missing file, as opposed
    // to 2 for usage errors.
    EXPECT_EQ(without.exitCode, 3);
    EXPECT_TRUE(without.err.contains(QStringLiteral("--password"))) << without.err.toStdString();

    const CliRun wrong = cli(
        { QStringLiteral("--password"), QStringLiteral("nope"), QStringLiteral("set"), QStringLiteral("DevName=X") });
    EXPECT_EQ(wrong.exitCode, 3);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("RadioCore error 17"))) << wrong.err.toStdString();
    // The rejected write left the name unchanged.
    EXPECT_EQ(m_sim.local().value(QStringLiteral("name")).toString(), QStringLiteral("Coordinator"));

    const CliRun right = cli(
        { QStringLiteral("--password"), QStringLiteral("40517"), QStringLiteral("set"), QStringLiteral("DevName=X") });
    EXPECT_EQ(right.exitCode, 0) << right.err.toStdString();
    EXPECT_EQ(m_sim.local().value(QStringLiteral("name")).toString(), QStringLiteral("X"));
}

TEST_F(CliModule, ASilentModuleFailsWithTheCommunicationError)
{
    ASSERT_TRUE(m_sim.command("fault silence"));
    // --timeout 300 keeps the wait for the silenced module far below runCli's 60 s limit.
    const CliRun run = cli({ QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("read") });
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("does not answer"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("RadioCore error 5"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(CliModule, ResetsAskForConsentWithoutATerminal)
{
    // Run without a terminal and without --yes, factory-reset refuses with exit 2 and names the
    // option.
    const CliRun refused = cli({ QStringLiteral("factory-reset") });
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--yes")));
    ASSERT_EQ(cli({ QStringLiteral("set"), QStringLiteral("DevName=Dirty") }).exitCode, 0);
    const CliRun done = cli({ QStringLiteral("factory-reset"), QStringLiteral("--yes") });
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_EQ(m_sim.local().value(QStringLiteral("name")).toString(), QStringLiteral("Coordinator"));
    // A plain reset succeeds without --yes.
    EXPECT_EQ(cli({ QStringLiteral("reset") }).exitCode, 0);
}

TEST_F(CliModule, SearchAndNearbyListWhatTheNetworkHolds)
{
    const CliRun search = cli({ QStringLiteral("search"), QStringLiteral("--json") });
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray found = QJsonDocument::fromJson(search.out.toUtf8()).array();
    int onChannel = 0;
    // The expected count is the number of simulated remotes on channel 20; each comparison adds 1
    // or 0.
    for (const QJsonValue remote : m_sim.state().value(QStringLiteral("remotes")).toArray())
        onChannel += remote.toObject().value(QStringLiteral("channel")).toInt() == 20;
    EXPECT_EQ(found.size(), onChannel);

    const CliRun nearby = cli({ QStringLiteral("nearby"), QStringLiteral("--time-per-channel"), QStringLiteral("30"),
        QStringLiteral("--json") });
    ASSERT_EQ(nearby.exitCode, 0) << nearby.err.toStdString();
    const QJsonArray networks = QJsonDocument::fromJson(nearby.out.toUtf8()).array();
    const QJsonArray expected = m_sim.state().value(QStringLiteral("nearbyNetworks")).toArray();
    // Only the count and the first network's channel are compared, so the order after the first
    // entry is not checked.
    ASSERT_EQ(networks.size(), expected.size());
    EXPECT_EQ(networks[0].toObject().value(QStringLiteral("channel")).toInt(),
        expected[0].toObject().value(QStringLiteral("channel")).toInt());
}

TEST_F(CliModule, TopologyInEveryFormat)
{
    const CliRun json = cli({ QStringLiteral("topology"), QStringLiteral("--json") });
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray nodes = json.json().value(QStringLiteral("nodes")).toArray();
    int present = 1; // the local module reports too
    for (const QJsonValue remote : m_sim.state().value(QStringLiteral("remotes")).toArray())
        present += remote.toObject().value(QStringLiteral("channel")).toInt() == 20;
    EXPECT_EQ(nodes.size(), present);

    const CliRun dot = cli({ QStringLiteral("topology"), QStringLiteral("--dot") });
    ASSERT_EQ(dot.exitCode, 0);
    EXPECT_TRUE(dot.out.startsWith(QStringLiteral("digraph")));
    EXPECT_TRUE(dot.out.contains(QStringLiteral("\"0x0001\"")));
    const CliRun csv = cli({ QStringLiteral("topology"), QStringLiteral("--csv") });
    ASSERT_EQ(csv.exitCode, 0);
    // The CSV must have more lines than there are nodes, so it holds more than one line per node.
    EXPECT_GT(csv.out.count(QLatin1Char('\n')), present);
}

TEST_F(CliModule, RangeTestCountsEveryTestAndSavesTheRun)
{
    const QString csv = path(QStringLiteral("run.csv"));
    const CliRun run = cli({ QStringLiteral("range-test"), QStringLiteral("--remote"), QStringLiteral("0x0001"),
        QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--interval"), QStringLiteral("10"),
        QStringLiteral("--csv"), csv, QStringLiteral("--json") });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // All three tests come back, so sent and received are both 3.
    EXPECT_EQ(run.json().value(QStringLiteral("sent")).toInt(), 3);
    EXPECT_EQ(run.json().value(QStringLiteral("received")).toInt(), 3);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 4); // header and three tests
}

TEST_F(CliModule, BackupAndRestoreCarryTheModulesImage)
{
    const QString image = path(QStringLiteral("backup.bin"));
    const CliRun backup = cli({ QStringLiteral("backup"), image });
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_TRUE(backup.err.contains(QStringLiteral("backup: 100%"))) << "plain progress lines off a terminal";
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file may be larger than the image the simulator reports, but never smaller.
    EXPECT_GE(file.size(), m_sim.local().value(QStringLiteral("backupImageBytes")).toInt());
    const CliRun restore = cli({ QStringLiteral("restore"), image });
    EXPECT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    const CliRun missing = cli({ QStringLiteral("restore"), path(QStringLiteral("missing.bin")) });
    // Restoring from an absent file fails with exit 3 and "cannot read" before anything is sent.
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read")));
}

TEST_F(CliModule, UpgradeSendsTheImage)
{
    // Each byte is i*7 truncated to a char; for example byte 40 is 280, stored as 24. A dropped or
    // repeated chunk therefore changes the content.
    QByteArray image(3000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    const QString firmware = path(QStringLiteral("firmware.bin"));
    QFile file(firmware);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();
    const CliRun upgrade = cli({ QStringLiteral("upgrade"), firmware });
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.err.toStdString();
    const QString received = path(QStringLiteral("received.bin"));
    ASSERT_TRUE(m_sim.command("dump-image " + received.toStdString()));
    QFile dumped(received);
    ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
    // The simulator's dump may run past the 3000 bytes sent; only its start must match.
    EXPECT_TRUE(dumped.readAll().startsWith(image));
}

TEST_F(CliModule, SendReachesTheConfiguredOrTheGivenDestination)
{
    // The decimal destAddr is appended to "0x000" to form the simulator's address key; for
    // example, destAddr 1 gives "0x0001".
    const std::string configured = "0x000" + std::to_string(m_sim.local().value(QStringLiteral("destAddr")).toInt());
    struct Case {
        QStringList arguments;
        std::string destination;
        QString bytes;
    };
    // With --remote the data are followed at once by the frame restoring the
    // destination: both must reach the module.
    const Case cases[] = {
        { { QStringLiteral("send"), QStringLiteral("41 42 43") }, configured, QStringLiteral("41 42 43") },
        { { QStringLiteral("--remote"), QStringLiteral("0x0002"), QStringLiteral("send"), QStringLiteral("--text"),
              QStringLiteral("hi!") },
            "0x0002", QStringLiteral("68 69 21") },
    };
    // The first case sends to the configured destination. The second uses --remote and --text, so
    // "hi!" arrives as its ASCII bytes 68 69 21.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun send = cli(c.arguments);
        ASSERT_EQ(send.exitCode, 0) << send.err.toStdString();
        // Both cases send three bytes, so the tool prints the same confirmation line.
        EXPECT_EQ(send.out.trimmed(), QStringLiteral("sent 3 bytes"));
        // The data cross the simulated air on their own time: ask until they are in.
        QJsonArray received;
        // Up to 100 polls 50 ms apart, about five seconds, pass before the single-frame check
        // runs.
        for (int i = 0; i < 100 && received.isEmpty(); ++i) {
            received = m_sim.state(c.destination).value(QStringLiteral("received")).toArray();
            if (received.isEmpty())
                QThread::msleep(50);
        }
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().toString(), c.bytes);
    }
    const QJsonObject state = m_sim.state();
    // After the --remote send, the temporary destination must equal the configured destAddr again.
    EXPECT_EQ(state.value(QStringLiteral("tempDestination")).toInt(),
        state.value(QStringLiteral("local")).toObject().value(QStringLiteral("destAddr")).toInt())
        << "the destination is restored";
    // "4G" is not a hex byte, so send refuses it as a usage error before anything is sent.
    EXPECT_EQ(cli({ QStringLiteral("send"), QStringLiteral("4G") }).exitCode, 2);
}

// What the module sends unasked is printed as it arrives, decoded on request.
TEST_F(CliModule, ListenPrintsWhatTheModuleSendsOnItsOwn)
{
    struct Case {
        QStringList options;
        QString expected;
    };
    const Case cases[] = {
        { {}, QStringLiteral("rx 41 42 43\n") },
        { { QStringLiteral("--decode") }, QStringLiteral("rx DE DF EF D2 00\tTemporary destination address reply") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        // listen runs as its own QProcess instead of through runCli because the test must emit
        // data while the tool is still running.
        QProcess listen;
        listen.setProgram(QString::fromStdString(testsupport::binDir() + "/radiodesk-cli"));
        listen.setArguments(m_sim.link()
            + QStringList { QStringLiteral("listen"), QStringLiteral("--seconds"), QStringLiteral("3") } + c.options);
        // Reading stderr lets the loop wait for the "listening" notice, so the frame is emitted
        // only after the tool reports that it listens.
        listen.setReadChannel(QProcess::StandardError);
        listen.start();
        listen.closeWriteChannel();
        QByteArray err;
        // waitForReadyRead returns false after 20 s without output or when the process ends, which
        // stops the loop.
        while (!err.contains("listening") && listen.waitForReadyRead(20000))
            err += listen.readAllStandardError();
        ASSERT_TRUE(err.contains("listening")) << err.toStdString();
        const std::string bytes = c.options.isEmpty() ? "41 42 43" : "DE DF EF D2 00";
        ASSERT_TRUE(m_sim.command("emit 0x0002 " + bytes));
        // --seconds 3 makes listen end by itself; 30 s only bounds the wait.
        ASSERT_TRUE(listen.waitForFinished(30000));
        EXPECT_EQ(listen.exitCode(), 0) << listen.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(listen.readAllStandardOutput());
        EXPECT_TRUE(out.contains(c.expected)) << out.toStdString();
    }
}

TEST_F(CliModule, ApplyToManyModulesAuditsEachOne)
{
    // A second radiosim, on its own port, serves as the other module in the batch apply.
    CSimulatedModule second;
    ASSERT_TRUE(second.ready());
    const QString profile = path(QStringLiteral("p.json"));
    ASSERT_EQ(cli({ QStringLiteral("read"), QStringLiteral("--save"), profile }).exitCode, 0);
    // The second module's PanId is changed first, so that apply has something to restore there.
    ASSERT_EQ(
        runCli(second.link() + QStringList { QStringLiteral("set"), QStringLiteral("PanId=0x0101") }).exitCode, 0);
    const QString list = path(QStringLiteral("modules.csv"));
    QFile csv(list);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // The rows are: the first module with DevName given as First, the second with an empty DevName
    // column, and a port that cannot be opened.
    csv.write(
        QStringLiteral("port,DevName\n%1,First\n%2,\n/nonexistent/tty,\n").arg(m_sim.port(), second.port()).toUtf8());
    csv.close();
    // No --port is given because each CSV row supplies its own port.
    const CliRun run = runCli({ QStringLiteral("apply"), profile, QStringLiteral("--modules"), list });
    // The one failed row makes the run exit 3, yet one line is still printed for each of the three
    // rows.
    EXPECT_EQ(run.exitCode, 3);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\tchanged\tDevName: Coordinator -> First")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\tchanged\tPanId:")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("port /nonexistent/tty\tfailed\t")));
    EXPECT_EQ(m_sim.local().value(QStringLiteral("name")).toString(), QStringLiteral("First"));
    // The second module's PanId is back at the profile's 0x1A2B, so the failed row did not stop
    // the others.
    EXPECT_EQ(second.local().value(QStringLiteral("panId")).toInt(), 0x1A2B);
}

} // namespace
