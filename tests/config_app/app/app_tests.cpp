/*
 * Google Test cases for the configuration application. The language files named by the chain from
 * lang_ui.xml are checked against config.xml and against the keys that regular expressions find in
 * the application sources. A crash probe runs in a forked child to test the dump and the ending
 * signal. The CRadioDeskApp tests drive the language menu, the theme choice and start-up, using a
 * fake radio core, a capturing message sink and a recording frame. A last test checks the layer
 * and feature-folder rules over every include directive.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <regex>
#include <set>

#include "app/crash_handler.h"
#include "app/radio_desk_app.h"
#include "fake_radio_core.h"
#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "language_fixture.h"
#include "pugixml.hpp"
#include "test_windows.h"

namespace {

// ---- Shipped language files ---------------------------------------------------------

class ShippedTexts : public ::testing::Test {
protected:
    CConfigDocument doc;
    // Every ShippedTexts test stops at once unless config.xml loads from the binary folder.
    void SetUp() override { ASSERT_TRUE(doc.Load(BinPath("config.xml"))); }
};

// Every file of the chain, one per feature, each defining its own keys: a key
// defined twice would show the first file's text whatever the second one says.
TEST_F(ShippedTexts, OfferEnglishAndChineseForEveryEntryAndDefineEachKeyOnce)
{
    EXPECT_EQ(doc.GetLanguageList(), (std::vector<std::string> { "en", "zh" }));
    std::set<std::string> seen;
    std::vector<std::string> files;
    // Follows each file's `include` attribute, starting from lang_ui.xml; an empty attribute ends
    // the chain.
    for (std::string file = "lang_ui.xml"; !file.empty();) {
        files.push_back(file);
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_file(BinPath(file).c_str())) << file;
        for (auto entry : xml.document_element().children("item")) {
            const std::string key = entry.child("from").text().get();
            // insert() fails for a key already seen, whether in an earlier file or earlier in the
            // same file.
            EXPECT_TRUE(seen.insert(key).second) << file << " defines " << key << " again";
            EXPECT_STRNE(entry.child("to").child("en").text().get(), "") << key;
            EXPECT_STRNE(entry.child("to").child("zh").text().get(), "") << key;
        }
        file = xml.document_element().attribute("include").value();
        // Stops a chain that loops back on itself after 20 files.
        ASSERT_LT(files.size(), 20u) << "the chain does not end";
    }
    // At least nine files must take part in the chain.
    EXPECT_GE(files.size(), 9u);
}

// Keys the code uses: arguments of GetText/text and key-shaped literals of the
// controllers. Every one must be defined by the shipped files.
std::set<std::string> KeysUsedInSources()
{
    // Only string literals passed straight to GetText or text are caught; a key held in a variable
    // is not.
    static const std::regex call(R"re((?:GetText|text)\("([^"]+)"\))re");
    // Catches any quoted string that starts with one of these prefixes and an underscore, anywhere
    // in the sources.
    static const std::regex literal(
        R"re("((?:tip|btn|title|menu|dev|err|prop_group|prop_goup|com|toolbar|wnd|frm|group)_[a-z0-9_]+)")re");
    // Catches every lower-case, identifier-shaped literal; it is applied to controller files only.
    static const std::regex word(R"re("([a-z][a-z0-9_]*)")re");
    std::set<std::string> keys;
    QStringList files;
    QDirIterator it(
        QStringLiteral(RADIODESK_APP_SOURCE_DIR), { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    for (const QString& file : files) {
        // Comments may quote words that are no keys.
        static const std::regex comment(R"re(//[^\n]*|/\*[\s\S]*?\*/)re");
        // Comments are cut from the text before any pattern is matched.
        const std::string text = std::regex_replace(ReadFile(file).toStdString(), comment, "");
        const bool controller = file.contains(QStringLiteral("/controllers/"));
        for (const std::regex* pattern : { &call, &literal, &word }) {
            if (pattern == &word && !controller)
                continue;
            for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
                keys.insert((*it)[1]);
        }
    }
    return keys;
}

TEST_F(ShippedTexts, DefineEveryKeyTheCodeUses)
{
    const auto keys = KeysUsedInSources();
    // The lower bound catches a scan that finds almost nothing, such as one over the wrong source
    // folder.
    EXPECT_GT(keys.size(), 80u);
    for (const std::string& key : keys)
        EXPECT_TRUE(doc.HasKey(key.c_str())) << "no language file defines \"" << key << "\"";
}

TEST_F(ShippedTexts, DefineEveryPropertyNameAndDescription)
{
    // Each property needs two keys, its own name and the same name with "_desc" added.
    const char* const names[] = { "DevType", "FirwVer", "DevName", "Password", "WorkType", "WorkType_QorMesh",
        "Channel", "PanId", "MyAddr", "MyMAC", "DstAddr", "DstMAC", "PowerLevel", "PowerLevel_QorMesh", "SendRetryNum",
        "SendRetrySpace", "BaudRate", "BaudRate_QorMesh", "DataBit", "ParityBit", "StopBit", "SendMode",
        "RecvModeDataFmt", "SendModeTransmit", "SendModeWithMac", "SendModeDest", "SendModeUnicastDataFmt",
        "SerialInterval_QorMesh", "DestGroup", "SleepTime", "RecDelayTime", "TransmitDelayTime", "router_max_ttl",
        "temp_router_max_ttl", "dev_find_router_timeout", "message_timeout", "short_tran_timeout",
        "short_tran_retry_num", "temp_minrssi", "temp_optrssi", "router_forward_timeout", "router_forward_retry_num",
        "DevID", "AiryRate", "SerialInterval", "DevStatus", "WorkModeLoRa", "Channel_KR650VA", "Channel_TRM57X",
        "PowerLevel_TRM57X", "FirwVer_Common", "DataMode", "DevStatus_TRM57X", "SerialInterval_TRM57X" };
    for (const char* name : names) {
        EXPECT_TRUE(doc.HasKey(name)) << name;
        EXPECT_TRUE(doc.HasKey((std::string(name) + "_desc").c_str())) << name;
    }
}

TEST_F(ShippedTexts, DefineEveryOptionCaptionOfTheDescriptorFiles)
{
    // Only lower-case letters, digits and single underscores between parts count as a key;
    // regex_match needs the whole caption to fit.
    static const std::regex keyShape("[a-z][a-z0-9]*(_[a-z0-9]+)*");
    int files = 0;
    for (const char* name : { "ZigBeeCfg.xml", "LoRaCfg.xml" }) {
        pugi::xml_document xml;
        // A descriptor file that does not load is skipped; if neither loads, the test is skipped.
        if (!xml.load_file(BinPath(name).c_str()))
            continue;
        ++files;
        for (auto option : xml.select_nodes("//options/*")) {
            // Key-shaped captions are translated; numbers, channels and product names show as they are.
            const std::string caption = option.node().attribute("desc").value();
            if (std::regex_match(caption, keyShape)) {
                EXPECT_TRUE(doc.HasKey(caption.c_str())) << name << ": option \"" << caption << "\"";
            }
        }
    }
    if (files == 0)
        GTEST_SKIP() << "descriptor files not built yet";
}

// ---- Crash handler ------------------------------------------------------------------------

struct CrashCase {
    const char* fault;
    int signal;
};

class CrashHandler : public ::testing::TestWithParam<CrashCase> { };

TEST_P(CrashHandler, WritesADumpAndEndsByTheSignal)
{
    QTemporaryDir dir;
    const std::string dumps = dir.filePath("dump").toStdString();
    const std::string probe = BinPath("config_app_crash_probe");
    // The child sends its error output to /dev/null and runs the probe with the dump folder and
    // the fault name as arguments.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDERR_FILENO);
        ::execl(probe.c_str(), probe.c_str(), dumps.c_str(), GetParam().fault, static_cast<char*>(nullptr));
        // If exec fails, the child exits normally, so the WIFSIGNALED check below fails.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The handler must let the signal end the process rather than exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);

    const QStringList files = QDir(QString::fromStdString(dumps)).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // Exactly one dump is expected, named with a fixed version prefix, 14 digits and .dmp.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V1\\.3\\.9\\.10319_\\d{14}\\.dmp$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    const QByteArray dump = ReadFile(QString::fromStdString(dumps) + "/" + files[0]);
    EXPECT_TRUE(dump.contains("signal " + QByteArray::number(GetParam().signal)));
    EXPECT_TRUE(dump.contains("address 0x"));
    EXPECT_TRUE(dump.contains("backtrace:\n"));
    EXPECT_TRUE(dump.contains("config_app_crash_probe")); // the memory map names the program
}

// The fault string names each case, for example
// Faults/CrashHandler.WritesADumpAndEndsByTheSignal/abort.
INSTANTIATE_TEST_SUITE_P(Faults, CrashHandler,
    ::testing::Values(CrashCase { "abort", SIGABRT }, CrashCase { "segv", SIGSEGV }),
    [](const auto& info) { return std::string(info.param.fault); });

// ---- Application object -------------------------------------------------------------------

class LanguageMenu : public LanguageChain {
protected:
    CMessageHub hub;
    CapturingSink sink;
    // Members are built in declaration order after the base fixture, so hub and doc exist before
    // messenger takes them.
    CMessenger messenger { hub.Dispatcher(), doc };
    QTemporaryDir settingsDir;
    QSettings settings { settingsDir.filePath("s.ini"), QSettings::IniFormat };
    int restarts = 0;

    std::unique_ptr<CRadioDeskApp> MakeApp()
    {
        messenger.SetSink(&sink);
        auto app = std::make_unique<CRadioDeskApp>(hub, doc, messenger, &settings);
        // The restarter only counts its calls and reports success, so no real restart happens.
        app->SetRestarter([this] {
            ++restarts;
            return true;
        });
        return app;
    }
};

TEST_F(LanguageMenu, AsksThenSavesAndRestarts)
{
    ASSERT_TRUE(LoadWith("en"));
    auto app = MakeApp();
    // 230 + 1 is the current English entry; 230 + 4 is the entry that saves zh, as the end of this
    // test shows.
    EXPECT_EQ(app->OnLanguageCommand(230 + 1), LanguageSwitch::Unchanged); // already current
    EXPECT_TRUE(sink.Boxes().empty());
    // A "no" answer leaves the language as it was, shows exactly one question box and does not
    // restart.
    sink.answer = MB_NO;
    EXPECT_EQ(app->OnLanguageCommand(230 + 4), LanguageSwitch::Declined);
    EXPECT_EQ(doc.GetLanguageName(), "en");
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Question);
    sink.answer = MB_YES;
    EXPECT_EQ(app->OnLanguageCommand(230 + 4), LanguageSwitch::Restarting);
    EXPECT_EQ(restarts, 1);
    // The "yes" answer saved zh into the fixture's config.xml and called the restarter once.
    EXPECT_TRUE(ReadFile(dir.filePath("config.xml")).contains("<value>zh</value>"));
}

TEST_F(LanguageMenu, FailedSaveTellsTheUserAndDoesNotRestart)
{
    ASSERT_TRUE(LoadWith("en"));
    // A path under /proc cannot be written, so the save fails. The first box is the question and
    // the second is the error.
    doc.SetSavePath("/proc/radiodesk-no/config.xml");
    auto app = MakeApp();
    sink.answer = MB_YES;
    EXPECT_EQ(app->OnLanguageCommand(230 + 4), LanguageSwitch::Failed);
    EXPECT_EQ(restarts, 0);
    ASSERT_EQ(sink.Boxes().size(), 2u);
    EXPECT_EQ(sink.Boxes()[1].text, QStringLiteral("tip_lang_change_fail"));
    EXPECT_EQ(sink.Boxes()[1].icon, MessageIcon::Error);
    EXPECT_EQ(sink.Boxes()[1].caption, QStringLiteral("app_name"));
}

TEST_F(LanguageMenu, OnlyTenLanguageCommandsExist)
{
    ASSERT_TRUE(LoadWith("en"));
    auto app = MakeApp();
    sink.answer = MB_YES;
    // 229 and 240 lie just outside the ten commands from 230 to 239; neither shows a box nor
    // changes anything.
    EXPECT_EQ(app->OnLanguageCommand(240), LanguageSwitch::Unchanged);
    EXPECT_EQ(app->OnLanguageCommand(229), LanguageSwitch::Unchanged);
    EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(LanguageMenu, ChoosingAThemeStoresItAndGivesItsStyleSheet)
{
    auto app = MakeApp();
    const auto sheet = app->ChooseTheme(32775);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_TRUE(sheet->contains(QStringLiteral("Office 2007 Silver")));
    EXPECT_EQ(app->CurrentTheme(), 32775);
    // The theme is kept in the settings as the command number written as a string.
    EXPECT_EQ(settings.value("Setting/WirelessThemeStyle").toString(), QStringLiteral("32775"));
    EXPECT_FALSE(app->ChooseTheme(1).has_value()); // not a theme command: nothing changes
    EXPECT_EQ(app->CurrentTheme(), 32775);
}

class RecordingFrame : public IMainFrame {
public:
    int themeSeen = 0;
    bool hadControllers = false;
    // Records what the application offers at the moment the frame is created.
    bool Create(IAppShell& app) override
    {
        themeSeen = app.CurrentTheme();
        hadControllers = app.Hub().Controller(CTRL_DEVICE) != nullptr && app.Hub().Controller(CTRL_OUTPUT) != nullptr;
        return true;
    }
};

TEST_F(LanguageMenu, StartUpInstallsControllersAndReadsTheThemeBeforeTheFrame)
{
    ASSERT_TRUE(LoadWith("en"));
    settings.setValue("Setting/WirelessThemeStyle", "32774");
    auto app = MakeApp();
    RecordingFrame frame;
    FakeRadioCore api;
    QTemporaryDir dumps;
    // InitInstance installs handlers for these two signals; the old ones are saved and put back so
    // later tests run with them.
    struct sigaction saved[2];
    sigaction(SIGSEGV, nullptr, &saved[0]);
    sigaction(SIGABRT, nullptr, &saved[1]);
    ASSERT_TRUE(app->InitInstance(frame, api, dumps.filePath("dump").toStdString()));
    sigaction(SIGSEGV, &saved[0], nullptr);
    sigaction(SIGABRT, &saved[1], nullptr);
    // The frame saw the theme from the settings, so it was read before Create was called.
    EXPECT_EQ(frame.themeSeen, 32774);
    EXPECT_TRUE(frame.hadControllers);
    EXPECT_EQ(app->AppId(), QStringLiteral("RadioDesk.AppID.NoVersion"));
}

// ---- Layers ----------------------------------------------------------------------------

// Includes point only down: foundation, hub, services, controllers, models, ui, app.
// Inside a layer, a feature folder (a controller, a model area, a page, pane or tool)
// and the shared parts (ui/shell, ui/widgets, controllers/common) reach no other
// feature folder, so features grow side by side.
int LayerRank(const QString& layer)
{
    // The position in the list is the rank; any folder that is not a layer gets -1 and is skipped.
    static const QStringList kLayers = { "foundation", "hub", "services", "controllers", "models", "ui", "app" };
    return static_cast<int>(kLayers.indexOf(layer));
}

// "ui/pages/connect" for ui/pages/connect/x.h, "controllers/output" for a controller,
// "models/terminal" for a model area; empty for the shared parts of a layer.
QString FeatureFolder(const QStringList& parts)
{
    static const QStringList kShared = { "ui/shell", "ui/widgets", "controllers/common" };
    // Paths with fewer than three parts, such as a file at a layer's top or one folder down,
    // belong to no feature.
    if (parts.size() < 3)
        return {};
    // ui/pages/connect/x.h gives "ui/pages/connect"; ui/pages/x.h has only three parts and gives
    // an empty string.
    if (parts[0] == "ui" && parts.size() >= 4 && QStringList { "pages", "panes", "tools" }.contains(parts[1]))
        return parts.mid(0, 3).join('/');
    // controllers/output/x.h gives "controllers/output", while controllers/common/x.h is shared
    // and gives an empty string.
    if (parts[0] == "controllers" || parts[0] == "models") {
        const QString folder = parts.mid(0, 2).join('/');
        return kShared.contains(folder) ? QString() : folder;
    }
    return {};
}

TEST(Layers, IncludesPointOnlyDown)
{
    static const QRegularExpression include(
        QStringLiteral(R"re(^\s*#include\s+"([^"]+)")re"), QRegularExpression::MultilineOption);
    const QDir root(QStringLiteral(RADIODESK_APP_SOURCE_DIR));
    QDirIterator it(root.path(), { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        // The path is made relative to the source root so that its first part names the layer.
        const QString file = root.relativeFilePath(it.next());
        const QStringList from = file.split('/');
        const int fromRank = LayerRank(from[0]);
        if (fromRank < 0)
            continue;
        auto matches = include.globalMatch(QString::fromUtf8(ReadFile(root.filePath(file))));
        while (matches.hasNext()) {
            // Include paths are split the same way, so they must be written from the source root
            // to be checked.
            const QStringList to = matches.next().captured(1).split('/');
            const int toRank = LayerRank(to[0]);
            if (toRank < 0)
                continue; // a library header, the version header, a system header
            ++checked;
            EXPECT_LE(toRank, fromRank) << file.toStdString() << " includes " << to.join('/').toStdString();
            // The files at a layer's top compose its features (the device controller lists
            // the feature controllers); every other file reaches only its own feature.
            const bool composes = from.size() == 2;
            const QString toFeature = FeatureFolder(to);
            // Only includes into another feature folder of the same layer are tested; files
            // directly under a layer folder, with two path parts, are exempt.
            if (toRank == fromRank && !toFeature.isEmpty() && !composes) {
                EXPECT_EQ(toFeature, FeatureFolder(from))
                    << file.toStdString() << " includes " << to.join('/').toStdString();
            }
        }
    }
    // Proves the scan found includes; a wrong root would otherwise pass with nothing checked.
    EXPECT_GT(checked, 200);
}

} // namespace
