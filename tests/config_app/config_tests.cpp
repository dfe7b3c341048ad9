/*
 * Exercises the application layer with GoogleTest against real files in temporary folders. It
 * covers the language document, which reads a config file and a chain of included text files, and
 * checks the shipped language and descriptor files against keys scanned from the sources. It also
 * covers small text and number helpers, the theme store over QSettings, safe saving and per-user
 * paths, the crash handler in a forked child, and the application object's language and theme
 * commands and start-up. Most fixtures write their inputs with WriteFile, load them through
 * CConfigDocument and then assert on lookups or on the bytes saved back. Tests that change process
 * state, such as XDG_CONFIG_HOME or signal handlers, restore it before they end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>

#include "app/app_paths.h"
#include "app/config_document.h"
#include "app/crash_handler.h"
#include "app/message_box.h"
#include "app/radio_desk_app.h"
#include "app/text_format.h"
#include "app/theme_store.h"
#include "child_process.h"
#include "core/device_rules.h"
#include "core/message_hub.h"
#include "fake_radio_core.h"
#include "pugixml.hpp"
#include "test_windows.h"

namespace {

// Creates every missing parent folder first, so paths such as sub/b.xml work in a fresh temporary
// folder. A failed ASSERT only returns from this helper; the calling test records the failure and
// goes on.
void WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare the same.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a config whose locale attribute names the first language file and whose language/value
// holds the choice. The extra other element lets the save tests check that unrelated content
// survives a rewrite. For ("a.xml", "zh") the value element reads <value>zh</value>.
QByteArray ConfigText(const char* locale, const char* language)
{
    return QByteArray("<?xml version=\"1.0\"?>\n<config locale=\"") + locale
        + "\">\n\t<other keep=\"1\"/>\n\t<language>\n\t\t<value>" + language + "</value>\n\t</language>\n</config>\n";
}

// a.xml includes sub/b.xml, which includes a.xml again (a cycle that must end).
class LanguageChain : public ::testing::Test {
protected:
    // Owns every file of one test and is removed with the fixture, so tests never see each other's
    // files.
    QTemporaryDir dir;
    CConfigDocument doc;

    void SetUp() override
    {
        // The raw string keeps backslash-n as two characters, so the multi entry tests that the
        // document turns them into a line break. The entries cover the lookup rules: an exact and
        // a longer language name, a key defined in both files, an entry with only an unconfigured
        // language, and one with a default.
        WriteFile(dir.filePath("a.xml"), R"(<?xml version="1.0" encoding="utf-8"?>
<texts include="sub/b.xml">
  <e><from>hello</from><to><en_US>Howdy</en_US><en>Hello</en><zh>你好</zh></to></e>
  <e><from>dup</from><to><en>from a</en></to></e>
  <e><from>multi</from><to><en>line1\nline2</en></to></e>
  <e><from>nolang</from><to><fr>Bonjour</fr></to></e>
  <e><from>withdefault</from><to><fr>x</fr><default>Def</default></to></e>
</texts>)");
        // The include path is resolved against the including file's folder, so ../a.xml leads back
        // to the first file. Load must still finish and succeed with the cycle in place.
        WriteFile(dir.filePath("sub/b.xml"), R"(<?xml version="1.0" encoding="utf-8"?>
<texts include="../a.xml">
  <e><from>dup</from><to><en>from b</en></to></e>
  <e><from>only_b</from><to><zh_CN>仅B</zh_CN></to></e>
</texts>)");
    }

    // Rewrites config.xml each time, so one test can load the same document again with another
    // choice; returns Load's success.
    bool LoadWith(const char* language, const char* locale = "a.xml")
    {
        WriteFile(dir.filePath("config.xml"), ConfigText(locale, language));
        return doc.Load(dir.filePath("config.xml").toStdString());
    }
};

TEST_F(LanguageChain, ListsEveryLanguageSortedAndPicksTheConfiguredOne)
{
    // The list is the sorted union of the language names of both files plus default. Of the six
    // names, zh sits at index 4.
    ASSERT_TRUE(LoadWith("zh"));
    EXPECT_EQ(doc.GetLanguageList(), (std::vector<std::string> { "default", "en", "en_US", "fr", "zh", "zh_CN" }));
    EXPECT_EQ(doc.GetLanguageIndex(), 4);
    EXPECT_EQ(doc.GetLanguageName(), "zh");
    // The same message language id is expected in MissingConfigMeansKeysOnly, where no config
    // loads at all.
    EXPECT_EQ(doc.MessageLanguageId(), 2052);
    // A second Load on the same object replaces the earlier choice.
    ASSERT_TRUE(LoadWith("klingon")); // unknown: the first language
    EXPECT_EQ(doc.GetLanguageIndex(), 0);
    EXPECT_EQ(doc.GetLanguageName(), "default");
}

// One row of the lookup table: the configured language, the key asked for and the exact text
// expected.
struct LookupCase {
    const char* language;
    const char* key;
    const char* expected;
};

// Reuses the two-file chain of LanguageChain for every parameter row.
class LanguageLookup : public LanguageChain, public ::testing::WithParamInterface<LookupCase> { };

TEST_P(LanguageLookup, MatchesLikeTheProgramDoes)
{
    ASSERT_TRUE(LoadWith(GetParam().language));
    // toStdString compares in UTF-8, so the Chinese expectations can be plain string literals.
    EXPECT_EQ(doc.GetText(GetParam().key).toStdString(), GetParam().expected);
}

// Together the rows fix the order of matching. An exact language name comes first, then a name
// sharing the first two characters in either direction (zh_CN finds zh, zh finds zh_CN), then the
// default element, then an empty text. A key absent from every file comes back as itself.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageLookup,
    ::testing::Values(LookupCase { "en", "hello", "Hello" }, // exact name beats en_US
        LookupCase { "zh_CN", "hello", "你好" }, // first two characters
        LookupCase { "en", "dup", "from a" }, // the file loaded first wins
        LookupCase { "en", "multi", "line1\nline2" }, // backslash-n is a line break
        LookupCase { "en", "nolang", "" }, // no language, no default: empty
        LookupCase { "en", "withdefault", "Def" }, // the default text
        LookupCase { "zh", "only_b", "仅B" }, // found in the included file
        LookupCase { "en", "missing_key", "missing_key" } // unknown keys show themselves
        ));

TEST_F(LanguageChain, NullKeyGivesEmptyText)
{
    ASSERT_TRUE(LoadWith("en"));
    // The cast picks the const char* overload; a null key yields an empty text, not a key.
    EXPECT_TRUE(doc.GetText(static_cast<const char*>(nullptr)).isEmpty());
}

TEST_F(LanguageChain, AbsoluteLocalePathIsUsedAsItIs)
{
    // The absolute path of a.xml goes into a config in another folder, so a pass shows it was not
    // joined to the config's own folder.
    const QByteArray absolute = dir.filePath("a.xml").toUtf8();
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath("config.xml"), ConfigText(absolute.constData(), "en"));
    ASSERT_TRUE(doc.Load(elsewhere.filePath("config.xml").toStdString()));
    EXPECT_EQ(doc.GetText("hello"), QStringLiteral("Hello"));
}

TEST_F(LanguageChain, BrokenFileStopsTheChainAndLeavesOnlyDefaults)
{
    // Breaking the included file makes Load fail after a.xml was read. Its languages are dropped,
    // so list and name are empty, yet its default texts stay: withdefault gives Def. hello has no
    // default and gives an empty text, while only_b was never read and falls back to its key.
    WriteFile(dir.filePath("sub/b.xml"), "<texts><unclosed>");
    EXPECT_FALSE(LoadWith("en"));
    EXPECT_TRUE(doc.GetLanguageList().empty());
    EXPECT_EQ(doc.GetLanguageName(), "");
    EXPECT_EQ(doc.GetText("withdefault"), QStringLiteral("Def"));
    EXPECT_EQ(doc.GetText("hello"), QString());
    EXPECT_EQ(doc.GetText("only_b"), QStringLiteral("only_b"));
}

TEST_F(LanguageChain, MissingConfigMeansKeysOnly)
{
    // With no config file every lookup returns its key, and SetLanguage has no language to select.
    EXPECT_FALSE(doc.Load(dir.filePath("absent.xml").toStdString()));
    EXPECT_TRUE(doc.GetLanguageList().empty());
    EXPECT_EQ(doc.GetText("hello"), QStringLiteral("hello"));
    EXPECT_EQ(doc.MessageLanguageId(), 2052);
    EXPECT_FALSE(doc.SetLanguage(0));
}

TEST_F(LanguageChain, SetLanguageSavesTheChoiceAndKeepsTheRest)
{
    ASSERT_TRUE(LoadWith("en"));
    // Indexes run from 0 to 5 for the six languages, so 6 and -1 are refused.
    EXPECT_FALSE(doc.SetLanguage(6));
    EXPECT_FALSE(doc.SetLanguage(-1));
    // Index 5 is zh_CN; the choice is written to the config file at once.
    ASSERT_TRUE(doc.SetLanguage(5));
    EXPECT_EQ(doc.GetLanguageName(), "zh_CN");
    const QByteArray saved = ReadFile(dir.filePath("config.xml"));
    // The rewrite keeps the declaration, the locale attribute and the other element with its
    // attribute. It writes the empty element as an open and close tag and indents with tabs.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\"?>\n<config locale=\"a.xml\">\n\t<other keep=\"1\"></other>\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("\t<language>\n\t\t<value>zh_CN</value>\n\t</language>"));
    // A fresh document proves the saved file, not only the in-memory state, holds the choice.
    CConfigDocument reread;
    reread.Load(dir.filePath("config.xml").toStdString());
    EXPECT_EQ(reread.GetLanguageName(), "zh_CN");
}

TEST_F(LanguageChain, SetLanguageCreatesAMissingOrEmptyLanguageElement)
{
    // One config has no language element, the other an empty value element. In both SetLanguage
    // must add or fill it; index 1 is en.
    for (const char* config :
        { "<config locale=\"a.xml\"/>", "<config locale=\"a.xml\"><language><value/></language></config>" }) {
        WriteFile(dir.filePath("config.xml"), config);
        doc.Load(dir.filePath("config.xml").toStdString());
        ASSERT_TRUE(doc.SetLanguage(1));
        CConfigDocument reread;
        reread.Load(dir.filePath("config.xml").toStdString());
        EXPECT_EQ(reread.GetLanguageName(), "en") << config;
    }
}

TEST_F(LanguageChain, SetLanguageReportsAFileThatCannotBeWritten)
{
    ASSERT_TRUE(LoadWith("en"));
    // A folder under /proc cannot be created, so the save fails.
    doc.SetSavePath("/proc/radiodesk-no-such-dir/config.xml");
    const std::string before = doc.GetLanguageName();
    const int beforeIndex = doc.GetLanguageIndex();
    const QString greeting = doc.GetText("hello");
    // Index 4 is zh, which would change the texts. A failed save must leave name, index and
    // lookups as they were.
    EXPECT_FALSE(doc.SetLanguage(4));
    // Nothing changed: the failure and everything after it stay in the old language.
    EXPECT_EQ(doc.GetLanguageName(), before);
    EXPECT_EQ(doc.GetLanguageIndex(), beforeIndex);
    EXPECT_EQ(doc.GetText("hello"), greeting);
    // Putting back a writable path shows the failure left the document able to save again.
    doc.SetSavePath(dir.filePath("config.xml").toStdString());
    ASSERT_TRUE(doc.SetLanguage(5));
    EXPECT_TRUE(ReadFile(dir.filePath("config.xml")).contains("<value>zh_CN</value>"));
}

// ---- Shipped language files ---------------------------------------------------------

std::string BinPath(const std::string& name)
{
    // Shipped files sit next to the built test programs in testsupport::binDir.
    return testsupport::binDir() + "/" + name;
}

// Loads the shipped config.xml once per test; a failed load ends the test in SetUp.
class ShippedTexts : public ::testing::Test {
protected:
    CConfigDocument doc;
    void SetUp() override { ASSERT_TRUE(doc.Load(BinPath("config.xml"))); }
};

TEST_F(ShippedTexts, OfferEnglishAndChineseForEveryEntry)
{
    // The shipped config must offer exactly these two languages.
    EXPECT_EQ(doc.GetLanguageList(), (std::vector<std::string> { "en", "zh" }));
    // Checks the raw XML rather than the document, so fallbacks to a default or to the key cannot
    // hide a gap. Each item needs a unique from key and non-empty en and zh texts.
    for (const char* file : { "lang_ui.xml", "lang_props.xml" }) {
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_file(BinPath(file).c_str())) << file;
        std::set<std::string> seen;
        for (auto entry : xml.document_element().children("item")) {
            const std::string key = entry.child("from").text().get();
            EXPECT_TRUE(seen.insert(key).second) << "duplicate " << key;
            EXPECT_STRNE(entry.child("to").child("en").text().get(), "") << key;
            EXPECT_STRNE(entry.child("to").child("zh").text().get(), "") << key;
        }
    }
}

// Keys the code uses: arguments of GetText/text and key-shaped literals of the
// controllers. Every one must be defined by the shipped files.
std::set<std::string> KeysUsedInSources()
{
    // call catches literal arguments of GetText(...) and text(...). literal catches quoted words
    // that begin with one of the listed prefixes and an underscore. word catches any quoted
    // lower-case identifier.
    static const std::regex call(R"re((?:GetText|text)\("([^"]+)"\))re");
    static const std::regex literal(
        R"re("((?:tip|btn|title|menu|dev|err|prop_group|prop_goup|com|toolbar|wnd|frm|group)_[a-z0-9_]+)")re");
    static const std::regex word(R"re("([a-z][a-z0-9_]*)")re");
    std::set<std::string> keys;
    // RADIODESK_APP_SOURCE_DIR comes from the build. Only the files directly inside app, core and
    // ui are listed; subfolders are not walked.
    const QDir root(QStringLiteral(RADIODESK_APP_SOURCE_DIR));
    QStringList files;
    for (const QString& sub : { QStringLiteral("app"), QStringLiteral("core"), QStringLiteral("ui") }) {
        for (const QFileInfo& info : QDir(root.filePath(sub)).entryInfoList({ "*.cpp", "*.h" }, QDir::Files))
            files << info.filePath();
    }
    for (const QString& file : files) {
        // Comments may quote words that are no keys.
        static const std::regex comment(R"re(//[^\n]*|/\*[\s\S]*?\*/)re");
        const std::string text = std::regex_replace(ReadFile(file).toStdString(), comment, "");
        // Only files under core/ count as controllers, where every quoted lower-case word is taken
        // as a key. In other files only the call and prefix patterns apply.
        const bool controller = file.contains(QStringLiteral("/core/"));
        for (const std::regex* pattern : { &call, &literal, &word }) {
            if (pattern == &word && !controller)
                continue;
            // Group 1 is the key without its quotes; the set merges duplicates across files.
            for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
                keys.insert((*it)[1]);
        }
    }
    return keys;
}

TEST_F(ShippedTexts, DefineEveryKeyTheCodeUses)
{
    const auto keys = KeysUsedInSources();
    // The lower bound catches a scan that found no sources, which would let the loop below pass
    // with nothing checked.
    EXPECT_GT(keys.size(), 80u);
    for (const std::string& key : keys)
        EXPECT_TRUE(doc.HasKey(key.c_str())) << "no language file defines \"" << key << "\"";
}

TEST_F(ShippedTexts, DefineEveryPropertyNameAndDescription)
{
    // Each property name needs a text of its own and one under the name with _desc appended, e.g.
    // PanId and PanId_desc.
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
    // Only captions shaped like keys, lower-case words joined by single underscores, are looked
    // up.
    static const std::regex keyShape("[a-z][a-z0-9]*(_[a-z0-9]+)*");
    int files = 0;
    for (const char* name : { "ZigBeeCfg.xml", "LoRaCfg.xml" }) {
        pugi::xml_document xml;
        // An absent descriptor file is skipped; the counter decides below whether the whole test
        // is skipped.
        if (!xml.load_file(BinPath(name).c_str()))
            continue;
        ++files;
        // The XPath visits every child of every options element at any depth; the caption is its
        // desc attribute.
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

// ---- Rules for texts and numbers ------------------------------------------------------

TEST(TextRules, FormatFillsOnlyStringPlaceholders)
{
    // Each %s takes the next argument in order.
    EXPECT_EQ(FormatText(QStringLiteral("Group %s failed: %s"), { QStringLiteral("add"), QStringLiteral("E") }),
        QStringLiteral("Group add failed: E"));
    // Only %s is filled: %d stays as it is, %% becomes one percent sign, and a %s with no argument
    // left becomes empty. So "%d%% %s %s" with one argument gives "%d% x ".
    EXPECT_EQ(FormatText(QStringLiteral("%d%% %s %s"), { QStringLiteral("x") }), QStringLiteral("%d% x "));
    // A lone percent sign at the end is kept.
    EXPECT_EQ(FormatText(QStringLiteral("none%"), { QStringLiteral("x") }), QStringLiteral("none%"));
}

TEST(TextRules, LenientNumbers)
{
    // Hex parsing trims spaces, takes an optional 0x or 0X prefix, ignores case and stops at the
    // first non-hex character. So "0XfFz9" reads ff and yields 0xFF, and text with no leading hex
    // digit yields 0.
    const std::pair<const char*, uint32_t> hex[]
        = { { "0x1234", 0x1234 }, { "1234", 0x1234 }, { "0XfFz9", 0xFF }, { "zz", 0 }, { "", 0 }, { " 0x0A ", 10 } };
    for (auto [text, value] : hex)
        EXPECT_EQ(ParseHexLenient(QString::fromLatin1(text)), value) << text;
    // Decimal parsing reads a sign and leading digits and ignores trailing text. Values past the
    // int32 range clamp to INT32_MAX or INT32_MIN instead of overflowing.
    const std::pair<const char*, int> dec[]
        = { { "15", 15 }, { "15abc", 15 }, { "abc", 0 }, { "-3", -3 }, { "99999999999", INT32_MAX },
              { "99999999999999999999999", INT32_MAX }, { "-99999999999999999999999", INT32_MIN }, { " +7", 7 } };
    for (auto [text, value] : dec)
        EXPECT_EQ(ParseDecimalLenient(QString::fromLatin1(text)), value) << text;
    // A channel number comes only from text shaped like a channel option caption; a bare number
    // gives no value.
    EXPECT_EQ(ChannelNumberFromText(QStringLiteral("Channel-26(2480MHz)")), 26);
    EXPECT_EQ(ChannelNumberFromText(QStringLiteral("26")), std::nullopt);
}

TEST(TextRules, TextFieldsHoldAtMostCapacityLessOneBytesOnCharacterBoundaries)
{
    // An 8-byte field holds at most 7 bytes plus the terminator.
    char field[8];
    // "abcdefghij" keeps 7 letters. "ab" plus two 3-byte characters is 8 bytes, so the second
    // character is dropped to leave 5 bytes. "abcdef" plus a 2-byte character is 8 bytes, so that
    // character is dropped rather than split.
    const std::pair<QString, std::string> cases[] = {
        { QStringLiteral("abc"), "abc" },
        { QStringLiteral("abcdefghij"), "abcdefg" },
        { QString::fromUtf8("ab\xE4\xBD\xA0\xE5\xA5\xBD"), "ab\xE4\xBD\xA0" }, // 3-byte characters
        { QString::fromUtf8("abcdef\xC3\xA9"), "abcdef" },
    };
    for (const auto& [text, expected] : cases) {
        CopyTextField(field, sizeof field, text);
        EXPECT_EQ(std::string(field), expected);
    }
}

TEST(TextRules, ErrorCodesMapToTheirKeys)
{
    // Known codes map to their error keys; codes with no entry, such as 1, 18 or -1, map to
    // unknown.
    const std::pair<int, const char*> cases[] = { { 0, "err_success" }, { 1, "unknown" }, { 2, "err_dev_not_connect" },
        { 10, "err_forbid_change_readonly" }, { 16, "err_dev_response_failed" }, { 17, "err_login_password_wrong" },
        { 18, "unknown" }, { -1, "unknown" } };
    for (auto [code, key] : cases)
        EXPECT_STREQ(ErrorKey(code), key) << code;
}

TEST(TextRules, GroupPathsByPropertyId)
{
    // A document never loaded returns its keys, so the paths show the raw group keys. Nested
    // groups are joined by ## as for ids 22 and 25, and id 54, past the table, gives unknown.
    CConfigDocument keysOnly;
    const std::pair<int, const char*> cases[] = { { 0, "prop_group_basic" }, { 52, "prop_group_basic" },
        { 13, "prop_group_transmit" }, { 44, "prop_goup_com" }, { 22, "prop_group_transmit##prop_group_recvmode" },
        { 25, "prop_group_transmit##prop_group_sendmode" }, { 30, "prop_group_dozebee" }, { 8, "prop_group_working" },
        { 53, "prop_goup_com" }, { 54, "unknown" } };
    for (auto [id, path] : cases)
        EXPECT_EQ(GroupPath(id, keysOnly).toStdString(), path) << id;
}

TEST(TextRules, WorkTypeFollowsTheDeviceKind)
{
    // The record's value B selects the second option. That option's value, together with the
    // device kind, picks the work type.
    PropertyItem record {};
    std::strcpy(record.value, "B");
    record.optionCount = 2;
    std::strcpy(record.options[0].text, "A");
    std::strcpy(record.options[1].text, "B");
    // Each tuple is option value, device kind and expected work type. The same value 4 gives 4
    // with kind 1 but 0 with kind 0; values outside a kind's set give 0.
    const std::tuple<int, int, int> cases[]
        = { { 4, 1, 4 }, { 5, 1, 0 }, { 257, 2, 6 }, { 258, 3, 7 }, { 259, 3, 0 }, { 4, 0, 0 } };
    for (auto [value, kind, expected] : cases) {
        record.options[1].value = value;
        EXPECT_EQ(WorkTypeFrom(record, kind), expected) << value << " " << kind;
    }
}

// ---- Theme ------------------------------------------------------------------------------

TEST(Theme, StoredChoiceWithDefault)
{
    // The settings file lives in the temporary folder, so the user's own settings are not read or
    // changed.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    CThemeStore store(settings);
    // A missing key, an empty string, non-numeric text and the number 1, which is no theme
    // command, all fall back to 32777. A stored theme command is returned as it is.
    const std::pair<const char*, int> cases[]
        = { { nullptr, 32777 }, { "", 32777 }, { "32774", 32774 }, { "abc", 32777 }, { "1", 32777 } };
    for (auto [stored, expected] : cases) {
        // A null entry removes the key instead of storing text.
        if (stored == nullptr)
            settings.remove("Setting/WirelessThemeStyle");
        else
            settings.setValue("Setting/WirelessThemeStyle", stored);
        EXPECT_EQ(store.ReadTheme(), expected) << (stored ? stored : "absent");
    }
    // StoreTheme writes the command as decimal text; a second QSettings object on the same file
    // sees it.
    store.StoreTheme(32780);
    QSettings reread(dir.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(reread.value("Setting/WirelessThemeStyle").toString(), QStringLiteral("32780"));
}

TEST(Theme, EightChoicesWithTheirMenuTextsAndStyleSheets)
{
    const std::vector<std::string> expected = { "Office 2007 Blue", "Office 2007 Black", "Office 2007 Silver",
        "Office 2007 Aqua", "Office 2010 Blue", "Office 2010 Silver", "Office 2010 Black", "Windows 7 Scenic" };
    std::vector<std::string> texts;
    // Theme commands are consecutive, starting at 32773, in the order Themes() lists them.
    int command = 32773;
    for (const ThemeInfo& theme : CThemeStore::Themes()) {
        EXPECT_EQ(theme.command, command++);
        texts.push_back(theme.menuText);
        // Each theme's style sheet is loaded from the shipped Styles folder and must mention its
        // own menu text.
        const auto sheet = CThemeStore::LoadStyleSheet(theme.command, QString::fromStdString(BinPath("Styles")));
        ASSERT_TRUE(sheet.has_value()) << theme.styleSheet;
        EXPECT_TRUE(sheet->contains(QLatin1String(theme.menuText)));
    }
    EXPECT_EQ(texts, expected);
    // A missing folder gives no sheet at all rather than an empty one.
    EXPECT_FALSE(CThemeStore::LoadStyleSheet(32777, QStringLiteral("/nonexistent")).has_value());
}

// ---- Files written safely ----------------------------------------------------------------

TEST(SafeSave, ReplacesWholeAndCreatesTheFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/er/file.xml");
    // The first save creates both missing folders; the second replaces the whole content.
    ASSERT_TRUE(SaveFileSafely(path, "one"));
    ASSERT_TRUE(SaveFileSafely(path, "two"));
    EXPECT_EQ(ReadFile(path), QByteArray("two"));
    // One file left in the folder shows that no temporary or backup file stays behind.
    EXPECT_EQ(QDir(dir.filePath("deep/er")).entryList(QDir::Files).size(), 1);
    // A path under /proc cannot be created, so the save reports failure.
    EXPECT_FALSE(SaveFileSafely("/proc/radiodesk-no/file", "x"));
}

TEST(SafeSave, UserCopyIsReadFirst)
{
    QTemporaryDir home;
    // The user folder is XDG_CONFIG_HOME plus RadioDesk. The variable is unset at the end, so
    // later tests see the default.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // Without a user copy, reading falls back to the program folder; GetProgramDir ends with a
    // separator here.
    EXPECT_EQ(UserFileReadPath("cmd.xml"), GetProgramDir() + "cmd.xml");
    WriteFile(home.filePath("RadioDesk/cmd.xml"), "<x/>");
    // Once a user copy exists it is read first, and writes go to the same user path.
    EXPECT_EQ(UserFileReadPath("cmd.xml"), home.filePath("RadioDesk/cmd.xml"));
    EXPECT_EQ(UserFileWritePath("cmd.xml"), home.filePath("RadioDesk/cmd.xml"));
    qunsetenv("XDG_CONFIG_HOME");
}

// ---- Crash handler ------------------------------------------------------------------------

struct CrashCase {
    // Fault name passed to the probe program, and the signal the probe must end with.
    const char* fault;
    int signal;
};

class CrashHandler : public ::testing::TestWithParam<CrashCase> { };

TEST_P(CrashHandler, WritesADumpAndEndsByTheSignal)
{
    QTemporaryDir dir;
    const std::string dumps = dir.filePath("dump").toStdString();
    const std::string probe = BinPath("config_app_crash_probe");
    // The probe runs in a forked child, so its crash cannot end the test process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child sends stderr to /dev/null and runs the probe with the dump folder and fault name.
    // _exit(127) reports a failed exec without running the parent's exit handlers.
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDERR_FILENO);
        ::execl(probe.c_str(), probe.c_str(), dumps.c_str(), GetParam().fault, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must end by the signal itself, not by a normal exit. This shows the handler passes
    // the signal on after writing the dump.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);

    const QStringList files = QDir(QString::fromStdString(dumps)).entryList(QDir::Files);
    // Exactly one dump is written; its name is a fixed version prefix, 14 digits and .dmp.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^V1\\.3\\.9\\.10319_\\d{14}\\.dmp$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    const QByteArray dump = ReadFile(QString::fromStdString(dumps) + "/" + files[0]);
    // The dump holds the signal number, a fault address and a backtrace section.
    EXPECT_TRUE(dump.contains("signal " + QByteArray::number(GetParam().signal)));
    EXPECT_TRUE(dump.contains("address 0x"));
    EXPECT_TRUE(dump.contains("backtrace:\n"));
    EXPECT_TRUE(dump.contains("config_app_crash_probe")); // the memory map names the program
}

// The name generator makes the fault the test's name, e.g.
// Faults/CrashHandler.WritesADumpAndEndsByTheSignal/segv.
INSTANTIATE_TEST_SUITE_P(Faults, CrashHandler,
    ::testing::Values(CrashCase { "abort", SIGABRT }, CrashCase { "segv", SIGSEGV }),
    [](const auto& info) { return std::string(info.param.fault); });

// ---- Application object -------------------------------------------------------------------

class LanguageMenu : public LanguageChain {
protected:
    // Members are built in declaration order. hub and the inherited doc exist before messenger
    // takes them, and settingsDir exists before settings takes its path.
    CMessageHub hub;
    CapturingSink sink;
    CMessenger messenger { hub.Dispatcher(), doc };
    QTemporaryDir settingsDir;
    QSettings settings { settingsDir.filePath("s.ini"), QSettings::IniFormat };
    // Counts restarter calls, so a test sees a restart without the process restarting.
    int restarts = 0;

    // Routes boxes to the capturing sink and gives the app a restarter that only counts and
    // reports success.
    std::unique_ptr<CRadioDeskApp> MakeApp()
    {
        messenger.SetSink(&sink);
        auto app = std::make_unique<CRadioDeskApp>(hub, doc, messenger, &settings);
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
    // Language commands are 230 plus the language index. 231 is en, already chosen, so nothing is
    // asked.
    EXPECT_EQ(app->OnLanguageCommand(230 + 1), LanguageSwitch::Unchanged); // already current
    EXPECT_TRUE(sink.Boxes().empty());
    // Answering no leaves the choice as it was, after one question box.
    sink.answer = MB_NO;
    EXPECT_EQ(app->OnLanguageCommand(230 + 4), LanguageSwitch::Declined);
    EXPECT_EQ(doc.GetLanguageName(), "en");
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Question);
    sink.answer = MB_YES;
    // Answering yes saves zh, index 4, to the config file and calls the restarter once.
    EXPECT_EQ(app->OnLanguageCommand(230 + 4), LanguageSwitch::Restarting);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(ReadFile(dir.filePath("config.xml")).contains("<value>zh</value>"));
}

TEST_F(LanguageMenu, FailedSaveTellsTheUserAndDoesNotRestart)
{
    ASSERT_TRUE(LoadWith("en"));
    // An unwritable save path makes the save fail after the user agreed.
    doc.SetSavePath("/proc/radiodesk-no/config.xml");
    auto app = MakeApp();
    sink.answer = MB_YES;
    EXPECT_EQ(app->OnLanguageCommand(230 + 4), LanguageSwitch::Failed);
    EXPECT_EQ(restarts, 0);
    // The first box is the question and the second the error. Its caption is the app_name key,
    // since the loaded files hold no such text.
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
    // Only commands 230 to 239 are language commands; 229 and 240 fall outside and show nothing.
    EXPECT_EQ(app->OnLanguageCommand(240), LanguageSwitch::Unchanged);
    EXPECT_EQ(app->OnLanguageCommand(229), LanguageSwitch::Unchanged);
    EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(LanguageMenu, ChoosingAThemeStoresItAndGivesItsStyleSheet)
{
    auto app = MakeApp();
    // 32775 is the third theme. Choosing it stores it in the settings and returns its style sheet.
    const auto sheet = app->ChooseTheme(32775);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_TRUE(sheet->contains(QStringLiteral("Office 2007 Silver")));
    EXPECT_EQ(app->CurrentTheme(), 32775);
    EXPECT_EQ(settings.value("Setting/WirelessThemeStyle").toString(), QStringLiteral("32775"));
    // A command that is no theme leaves the stored and current theme as they were.
    EXPECT_FALSE(app->ChooseTheme(1).has_value()); // not a theme command: nothing changes
    EXPECT_EQ(app->CurrentTheme(), 32775);
}

// Records, at the moment the frame is created, the app's theme and whether both controllers are
// installed. This lets the test check what start-up did before the frame.
class RecordingFrame : public IMainFrame {
public:
    int themeSeen = 0;
    bool hadControllers = false;
    bool Create(CRadioDeskApp& app) override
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
    // Start-up may install handlers for these signals; the old ones are saved and put back, so
    // they do not outlive this test.
    struct sigaction saved[2];
    sigaction(SIGSEGV, nullptr, &saved[0]);
    sigaction(SIGABRT, nullptr, &saved[1]);
    ASSERT_TRUE(app->InitInstance(frame, api, dumps.filePath("dump").toStdString()));
    sigaction(SIGSEGV, &saved[0], nullptr);
    sigaction(SIGABRT, &saved[1], nullptr);
    EXPECT_EQ(frame.themeSeen, 32774);
    EXPECT_TRUE(frame.hadControllers);
    // Without a version, the application id ends in NoVersion.
    EXPECT_EQ(app->AppId(), QStringLiteral("RadioDesk.AppID.NoVersion"));
}

} // namespace
