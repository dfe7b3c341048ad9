// radiodesk-cli's command line, its failures without a module, the frame
// catalogue commands, and the gateway commands against gatewaysim.
#include "cli_fixture.h"

#include <QJsonArray>

#include <functional>

namespace {

TEST(CliCommandLine, UsageErrorsExitWithTwoAndSayWhy)
{
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    const Case cases[] = {
        { {}, "no command" },
        { { QStringLiteral("frobnicate") }, "unknown command" },
        { { QStringLiteral("read"), QStringLiteral("--colour") }, "--colour" },
        { { QStringLiteral("read") }, "--port" },
        { { QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--tcp"), QStringLiteral("h:1"),
              QStringLiteral("read") },
            "one of" },
        { { QStringLiteral("--tcp"), QStringLiteral("localhost"), QStringLiteral("read") }, "HOST:PORT" },
        { { QStringLiteral("--baud"), QStringLiteral("fast"), QStringLiteral("--port"), QStringLiteral("/x"),
              QStringLiteral("read") },
            "--baud" },
        { { QStringLiteral("--remote"), QStringLiteral("0x12345"), QStringLiteral("--port"), QStringLiteral("/x"),
              QStringLiteral("read") },
            "hex address" },
        { { QStringLiteral("encode"), QStringLiteral("frm_none") }, "no frame" },
        { { QStringLiteral("decode"), QStringLiteral("XYZ") }, "hex bytes" },
        { { QStringLiteral("gateways"), QStringLiteral("search"), QStringLiteral("--range"),
              QStringLiteral("127.0.0.9-127.0.0.2") },
            "--range" },
    };
    // Every usage error must exit 2 with its reason on stderr and nothing on stdout. Ports such as
    // /dev/null and /x are never opened, since exit 2 rather than 3 shows the arguments were
    // refused first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(CliCommandLine, HelpForTheToolAndEachCommand)
{
    const CliRun tool = runCli({ QStringLiteral("--help") });
    ASSERT_EQ(tool.exitCode, 0);
    const QStringList commands = { QStringLiteral("ports"), QStringLiteral("read"), QStringLiteral("set"),
        QStringLiteral("diff"), QStringLiteral("apply"), QStringLiteral("reset"), QStringLiteral("factory-reset"),
        QStringLiteral("search"), QStringLiteral("nearby"), QStringLiteral("topology"), QStringLiteral("range-test"),
        QStringLiteral("send"), QStringLiteral("listen"), QStringLiteral("decode"), QStringLiteral("encode"),
        QStringLiteral("upgrade"), QStringLiteral("backup"), QStringLiteral("restore"),
        QStringLiteral("gateways search"), QStringLiteral("gateways show"), QStringLiteral("gateways set"),
        QStringLiteral("gateways reset"), QStringLiteral("gateways factory-reset"),
        QStringLiteral("gateways upgrade") };
    // Each command must appear indented by two spaces in the tool's help, and must answer its own
    // --help with a usage line.
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_TRUE(tool.out.contains(QStringLiteral("  ") + command));
        // The gateways entries are split on the space, so "gateways show" becomes two arguments
        // ahead of --help.
        const CliRun help = runCli(command.split(QLatin1Char(' ')) + QStringList { QStringLiteral("--help") });
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: radiodesk-cli "))) << help.out.toStdString();
    }
}

TEST(CliFailures, NoPortAndMissingFilesFailWithTheReason)
{
    const CliRun noPort
        = runCli({ QStringLiteral("--port"), QStringLiteral("/nonexistent/tty"), QStringLiteral("read") });
    // A port that cannot be opened is a failure, exit 3, and the message names the path.
    EXPECT_EQ(noPort.exitCode, 3);
    EXPECT_TRUE(noPort.err.contains(QStringLiteral("cannot open port /nonexistent/tty"))) << noPort.err.toStdString();

    const CliRun noProfile = runCli({ QStringLiteral("--port"), QStringLiteral("/nonexistent/tty"),
        QStringLiteral("diff"), QStringLiteral("/nonexistent/profile.json") });
    // The error names the profile rather than the port that is also missing, so for diff the
    // profile is the one reported.
    EXPECT_EQ(noProfile.exitCode, 3);
    EXPECT_TRUE(noProfile.err.contains(QStringLiteral("cannot read /nonexistent/profile.json")))
        << noProfile.err.toStdString();
}

TEST(CliFrames, EncodedFramesDecodeBackByName)
{
    const CliRun encoded = runCli({ QStringLiteral("encode"), QStringLiteral("frm_zb_read_remote_cfg"),
        QStringLiteral("frm_item_target_addr=12 34") });
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
    // The exact encoded bytes are pinned here, then decoded back below to check that the frame
    // name survives the round trip.
    EXPECT_EQ(encoded.out.trimmed(), QStringLiteral("AB BC CD D5 12 34 AA"));

    const CliRun decoded = runCli({ QStringLiteral("decode"), encoded.out.trimmed(), QStringLiteral("--json") });
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    bool named = false;
    // decode --json yields an array of segments, each with a frames array; a frame named
    // frm_zb_read_remote_cfg in any segment is enough.
    for (const QJsonValue segment : QJsonDocument::fromJson(decoded.out.toUtf8()).array())
        for (const QJsonValue frame : segment.toObject().value(QStringLiteral("frames")).toArray())
            named = named
                || frame.toObject().value(QStringLiteral("frame")).toString()
                    == QStringLiteral("frm_zb_read_remote_cfg");
    EXPECT_TRUE(named) << decoded.out.toStdString();

    const CliRun badValue = runCli({ QStringLiteral("encode"), QStringLiteral("frm_zb_read_remote_cfg"),
        QStringLiteral("frm_item_target_addr=12") });
    // A one-byte value for the item that took "12 34" above is refused as a usage error.
    EXPECT_EQ(badValue.exitCode, 2);
}

} // namespace

namespace {

// The default gatewaysim set (one of each classic gateway and converter) on
// addresses of its own per test, so that tests may run side by side.
class CliGateways : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string net = "127.61." + std::to_string(std::hash<std::string> {}(test) % 250 + 1) + ".";
        m_first = net + "2";
        m_range = QString::fromStdString(m_first + "-" + net + "8");
        ASSERT_TRUE(m_sim.start({ "gatewaysim", "--quiet", "--first-ip", m_first }));
        ASSERT_TRUE(m_sim.waitForLine("gatewaysim ready", 10000)) << "gatewaysim did not start";
    }
    QJsonObject state(const std::string& ip)
    {
        // The reply starts with "state", the IP and a space, followed by the JSON. The object is
        // taken from the first '{', and a reply without one parses as empty.
        const std::string line = m_sim.ask("state " + ip, "state " + ip + " ");
        const size_t json = line.find('{');
        return QJsonDocument::fromJson(QByteArray::fromStdString(json == std::string::npos ? "{}" : line.substr(json)))
            .object();
    }
    CliRun gateways(QStringList arguments) const
    {
        // Every gateway command gets the test's own range and --timeout 300 after its own
        // arguments.
        return runCli(QStringList { QStringLiteral("gateways") } + arguments
            + QStringList { QStringLiteral("--range"), m_range, QStringLiteral("--timeout"), QStringLiteral("300") });
    }
    QString first() const { return QString::fromStdString(m_first); }

    std::string m_first;
    QString m_range;
    testsupport::ChildProcess m_sim;
};

TEST_F(CliGateways, SearchAndShowListWhatTheGatewaysHold)
{
    const CliRun search = gateways({ QStringLiteral("search"), QStringLiteral("--json") });
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray found = QJsonDocument::fromJson(search.out.toUtf8()).array();
    // The range .2 to .8 spans seven addresses, and all seven must answer.
    ASSERT_EQ(found.size(), 7);
    for (const QJsonValue value : found) {
        const QJsonObject gateway = value.toObject();
        const QJsonObject sim = state(gateway.value(QStringLiteral("IP")).toString().toStdString());
        EXPECT_EQ(gateway.value(QStringLiteral("MAC")).toString(), sim.value(QStringLiteral("mac")).toString());
        EXPECT_EQ(gateway.value(QStringLiteral("MODEL")).toString(), sim.value(QStringLiteral("model")).toString());
    }
    const QString mac = state(m_first).value(QStringLiteral("mac")).toString();
    // show finds the gateway by its MAC even in lower case, and reports the first address.
    const CliRun show = gateways({ QStringLiteral("show"), mac.toLower(), QStringLiteral("--json") });
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    EXPECT_EQ(show.json().value(QStringLiteral("IP")).toString(), first());
    // An address outside the test's range finds no gateway and exits 3.
    EXPECT_EQ(gateways({ QStringLiteral("show"), QStringLiteral("127.0.0.99") }).exitCode, 3);
}

TEST_F(CliGateways, SetNeedsTheRightPasswordAndResetsAskForConsent)
{
    const CliRun wrong = gateways({ QStringLiteral("set"), first(), QStringLiteral("NAME=Lab-GW"),
        QStringLiteral("--password"), QStringLiteral("nope") });
    // A wrong password is a failure, exit 3, reported as a LanSetup error.
    EXPECT_EQ(wrong.exitCode, 3);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("LanSetup error"))) << wrong.err.toStdString();
    const CliRun set = gateways({ QStringLiteral("set"), first(), QStringLiteral("NAME=Lab-GW"),
        QStringLiteral("--password"), QStringLiteral("123456") });
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.contains(QStringLiteral("NAME: BRIXA-C-V -> Lab-GW")));
    const QJsonObject after = state(m_first);
    // A single page write stores the change; page 0 must start with the new name as upper-case
    // hex, so "Lab-GW" appears as 4C61622D4757.
    EXPECT_EQ(after.value(QStringLiteral("pageWrites")).toInt(), 1);
    EXPECT_TRUE(after.value(QStringLiteral("pages"))
                    .toObject()
                    .value(QStringLiteral("0"))
                    .toString()
                    .startsWith(QString::fromLatin1(QByteArray("Lab-GW").toHex().toUpper())));

    // Without --yes, factory-reset is refused as a usage error, exit 2.
    EXPECT_EQ(gateways({ QStringLiteral("factory-reset"), first() }).exitCode, 2);
    const CliRun reset = gateways({ QStringLiteral("factory-reset"), first(), QStringLiteral("--yes"),
        QStringLiteral("--password"), QStringLiteral("123456") });
    EXPECT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    EXPECT_EQ(state(m_first).value(QStringLiteral("factoryResets")).toInt(), 1);
}

} // namespace
