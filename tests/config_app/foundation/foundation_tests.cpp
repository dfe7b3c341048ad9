/*
 * Checks the foundation helpers: the language chain of CConfigDocument (listing, lookup, failure
 * cases and saving the chosen language), the lenient text and number parsers, the theme store,
 * safe file saving with the user-copy paths, and hex byte text. The language tests run on the
 * LanguageChain fixture, whose LoadWith writes a config naming a language and loads it into doc.
 * Each test then reads texts back through that fixture's files.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <cstring>

#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "foundation/hex_bytes.h"
#include "foundation/text_format.h"
#include "foundation/text_numbers.h"
#include "foundation/theme_store.h"
#include "language_fixture.h"

namespace {

// The list is sorted, so zh sits at index 4. A configured name that is not in the list falls back
// to index 0.
TEST_F(LanguageChain, ListsEveryLanguageSortedAndPicksTheConfiguredOne)
{
    ASSERT_TRUE(LoadWith("zh"));
    EXPECT_EQ(doc.GetLanguageList(), (std::vector<std::string> { "default", "en", "en_US", "fr", "zh", "zh_CN" }));
    EXPECT_EQ(doc.GetLanguageIndex(), 4);
    EXPECT_EQ(doc.GetLanguageName(), "zh");
    EXPECT_EQ(doc.MessageLanguageId(), 2052);
    ASSERT_TRUE(LoadWith("klingon")); // unknown: the first language
    EXPECT_EQ(doc.GetLanguageIndex(), 0);
    EXPECT_EQ(doc.GetLanguageName(), "default");
}

// One lookup case: the language to load, the key asked for and the exact text expected back.
struct LookupCase {
    const char* language;
    const char* key;
    const char* expected;
};

class LanguageLookup : public LanguageChain, public ::testing::WithParamInterface<LookupCase> { };

// Each parameter reloads the chain from scratch, so every case sees a freshly loaded document.
TEST_P(LanguageLookup, MatchesLikeTheProgramDoes)
{
    ASSERT_TRUE(LoadWith(GetParam().language));
    EXPECT_EQ(doc.GetText(GetParam().key).toStdString(), GetParam().expected);
}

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
    // A null key gives empty text rather than echoing itself back the way an unknown key does.
    EXPECT_TRUE(doc.GetText(static_cast<const char*>(nullptr)).isEmpty());
}

TEST_F(LanguageChain, AbsoluteLocalePathIsUsedAsItIs)
{
    // The config lives in a different temporary folder and names a.xml by absolute path. The path
    // is used as it stands instead of being joined to the config's folder.
    const QByteArray absolute = dir.filePath("a.xml").toUtf8();
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath("config.xml"), ConfigText(absolute.constData(), "en"));
    ASSERT_TRUE(doc.Load(elsewhere.filePath("config.xml").toStdString()));
    EXPECT_EQ(doc.GetText("hello"), QStringLiteral("Hello"));
}

TEST_F(LanguageChain, BrokenFileStopsTheChainAndLeavesOnlyDefaults)
{
    // With sub/b.xml broken, Load fails and leaves no language list and an empty name. withdefault
    // still yields its default, hello has no default and yields empty, and only_b, found only in
    // b.xml, falls back to its key.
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
    // With no config at all, every key shows itself. SetLanguage(0) fails because there is no list
    // to index.
    EXPECT_FALSE(doc.Load(dir.filePath("absent.xml").toStdString()));
    EXPECT_TRUE(doc.GetLanguageList().empty());
    EXPECT_EQ(doc.GetText("hello"), QStringLiteral("hello"));
    EXPECT_EQ(doc.MessageLanguageId(), 2052);
    EXPECT_FALSE(doc.SetLanguage(0));
}

TEST_F(LanguageChain, SetLanguageSavesTheChoiceAndKeepsTheRest)
{
    ASSERT_TRUE(LoadWith("en"));
    // There are six languages, so 6 and -1 are out of range and refused without writing.
    EXPECT_FALSE(doc.SetLanguage(6));
    EXPECT_FALSE(doc.SetLanguage(-1));
    ASSERT_TRUE(doc.SetLanguage(5));
    EXPECT_EQ(doc.GetLanguageName(), "zh_CN");
    const QByteArray saved = ReadFile(dir.filePath("config.xml"));
    // The rewrite keeps the XML declaration, the locale attribute and unrelated elements such as
    // other keep="1". Everything is tab-indented, and only the language value is replaced.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\"?>\n<config locale=\"a.xml\">\n\t<other keep=\"1\"></other>\n"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("\t<language>\n\t\t<value>zh_CN</value>\n\t</language>"));
    CConfigDocument reread;
    reread.Load(dir.filePath("config.xml").toStdString());
    EXPECT_EQ(reread.GetLanguageName(), "zh_CN");
}

TEST_F(LanguageChain, SetLanguageCreatesAMissingOrEmptyLanguageElement)
{
    // The first config has no language element and the second has an empty value. Both must end up
    // with a written value that a fresh document reads back as en.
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
    // A folder under /proc cannot be created, so the save in SetLanguage fails.
    doc.SetSavePath("/proc/radiodesk-no-such-dir/config.xml");
    const std::string before = doc.GetLanguageName();
    const int beforeIndex = doc.GetLanguageIndex();
    const QString greeting = doc.GetText("hello");
    // The failed save must leave the index, the name and the loaded texts exactly as they were
    // before the call.
    EXPECT_FALSE(doc.SetLanguage(4));
    // Nothing changed: the failure and everything after it stay in the old language.
    EXPECT_EQ(doc.GetLanguageName(), before);
    EXPECT_EQ(doc.GetLanguageIndex(), beforeIndex);
    EXPECT_EQ(doc.GetText("hello"), greeting);
    doc.SetSavePath(dir.filePath("config.xml").toStdString());
    // Once a writable path is restored, the same document can save a new choice.
    ASSERT_TRUE(doc.SetLanguage(5));
    EXPECT_TRUE(ReadFile(dir.filePath("config.xml")).contains("<value>zh_CN</value>"));
}

// ---- Rules for texts and numbers ------------------------------------------------------

TEST(TextRules, FormatFillsOnlyStringPlaceholders)
{
    // Each %s takes the next argument in order and %% becomes %. %d is left untouched, a %s with
    // no argument left becomes empty, and a trailing lone % stays. For example, "%d%% %s %s" with
    // x gives "%d% x ".
    EXPECT_EQ(FormatText(QStringLiteral("Group %s failed: %s"), { QStringLiteral("add"), QStringLiteral("E") }),
        QStringLiteral("Group add failed: E"));
    EXPECT_EQ(FormatText(QStringLiteral("%d%% %s %s"), { QStringLiteral("x") }), QStringLiteral("%d% x "));
    EXPECT_EQ(FormatText(QStringLiteral("none%"), { QStringLiteral("x") }), QStringLiteral("none%"));
}

TEST(TextRules, LenientNumbers)
{
    // Hex parsing trims spaces and takes an optional 0x or 0X prefix. Digits without a prefix are
    // still read as hex. It stops at the first non-hex character, so 0XfFz9 gives 0xFF, and it
    // gives 0 when no digit is read.
    const std::pair<const char*, uint32_t> hex[]
        = { { "0x1234", 0x1234 }, { "1234", 0x1234 }, { "0XfFz9", 0xFF }, { "zz", 0 }, { "", 0 }, { " 0x0A ", 10 } };
    for (auto [text, value] : hex)
        EXPECT_EQ(ParseHexLenient(QString::fromLatin1(text)), value) << text;
    // Decimal parsing accepts leading spaces and a sign, and stops at the first non-digit, so
    // 15abc gives 15. Values past the int range clamp to INT32_MAX or INT32_MIN instead of
    // wrapping.
    const std::pair<const char*, int> dec[]
        = { { "15", 15 }, { "15abc", 15 }, { "abc", 0 }, { "-3", -3 }, { "99999999999", INT32_MAX },
              { "99999999999999999999999", INT32_MAX }, { "-99999999999999999999999", INT32_MIN }, { " +7", 7 } };
    for (auto [text, value] : dec)
        EXPECT_EQ(ParseDecimalLenient(QString::fromLatin1(text)), value) << text;
    // Only text of the Channel-N(...) shape yields a number. A bare 26 yields nullopt.
    EXPECT_EQ(ChannelNumberFromText(QStringLiteral("Channel-26(2480MHz)")), 26);
    EXPECT_EQ(ChannelNumberFromText(QStringLiteral("26")), std::nullopt);
}

TEST(TextRules, TextFieldsHoldAtMostCapacityLessOneBytesOnCharacterBoundaries)
{
    // An 8-byte field holds at most 7 bytes plus the terminator, and a UTF-8 character that does
    // not fit whole is dropped. For example, ab plus one 3-byte character is 5 bytes, and the next
    // character would reach 8. Likewise abcdef plus the 2-byte é would reach 8.
    char field[8];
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

// ---- Theme ------------------------------------------------------------------------------

TEST(Theme, StoredChoiceWithDefault)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    CThemeStore store(settings);
    // An absent, empty, non-numeric or unlisted stored value reads back as the default 32777. A
    // listed value such as 32774 is returned as stored.
    const std::pair<const char*, int> cases[]
        = { { nullptr, 32777 }, { "", 32777 }, { "32774", 32774 }, { "abc", 32777 }, { "1", 32777 } };
    for (auto [stored, expected] : cases) {
        if (stored == nullptr)
            settings.remove("Setting/WirelessThemeStyle");
        else
            settings.setValue("Setting/WirelessThemeStyle", stored);
        EXPECT_EQ(store.ReadTheme(), expected) << (stored ? stored : "absent");
    }
    // StoreTheme writes the number as text under the same key, where a fresh QSettings on the file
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
    // Command numbers run consecutively from 32773 in menu order. Each style sheet is loaded from
    // the Styles folder beside the binaries and must mention its own menu text.
    int command = 32773;
    for (const ThemeInfo& theme : CThemeStore::Themes()) {
        EXPECT_EQ(theme.command, command++);
        texts.push_back(theme.menuText);
        const auto sheet = CThemeStore::LoadStyleSheet(theme.command, QString::fromStdString(BinPath("Styles")));
        ASSERT_TRUE(sheet.has_value()) << theme.styleSheet;
        EXPECT_TRUE(sheet->contains(QLatin1String(theme.menuText)));
    }
    EXPECT_EQ(texts, expected);
    // A folder without style sheets gives no value instead of an empty sheet.
    EXPECT_FALSE(CThemeStore::LoadStyleSheet(32777, QStringLiteral("/nonexistent")).has_value());
}

// ---- Files written safely ----------------------------------------------------------------

TEST(SafeSave, ReplacesWholeAndCreatesTheFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/er/file.xml");
    // Saving twice replaces the content and leaves a single file in the folder, so no temporary
    // copy remains. The missing folders on the path are created.
    ASSERT_TRUE(SaveFileSafely(path, "one"));
    ASSERT_TRUE(SaveFileSafely(path, "two"));
    EXPECT_EQ(ReadFile(path), QByteArray("two"));
    EXPECT_EQ(QDir(dir.filePath("deep/er")).entryList(QDir::Files).size(), 1);
    // A folder under /proc cannot be created, so the save reports failure.
    EXPECT_FALSE(SaveFileSafely("/proc/radiodesk-no/file", "x"));
}

TEST(SafeSave, UserCopyIsReadFirst)
{
    QTemporaryDir home;
    // With XDG_CONFIG_HOME pointing at an empty folder, reads fall back to the program folder.
    // Once RadioDesk/cmd.xml exists there, both reads and writes use that copy. The variable is
    // unset afterwards so later tests see the normal home.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_EQ(UserFileReadPath("cmd.xml"), GetProgramDir() + "cmd.xml");
    WriteFile(home.filePath("RadioDesk/cmd.xml"), "<x/>");
    EXPECT_EQ(UserFileReadPath("cmd.xml"), home.filePath("RadioDesk/cmd.xml"));
    EXPECT_EQ(UserFileWritePath("cmd.xml"), home.filePath("RadioDesk/cmd.xml"));
    qunsetenv("XDG_CONFIG_HOME");
}

using Bytes = std::vector<uint8_t>;

// ---- Hex text and terminal lines ------------------------------------------------------

TEST(HexBytes, ParsesTokensOfOneOrTwoDigits)
{
    struct Case {
        const char* text;
        size_t capacity;
        bool ok;
        Bytes bytes;
    };
    // Tokens are separated by spaces and hold one or two hex digits. Three digits, a non-hex
    // character or a sign fails the whole text. Parsing stops quietly once capacity bytes are
    // read, and empty text is a valid empty result.
    const Case cases[] = {
        { "01 2 ff", 16, true, { 0x01, 0x02, 0xFF } },
        { "  0A   b  ", 16, true, { 0x0A, 0x0B } },
        { "01 02 03 04", 2, true, { 0x01, 0x02 } }, // stops when full
        { "", 16, true, {} },
        { "123", 16, false, {} },
        { "0G", 16, false, {} },
        { "01 -1", 16, false, {} },
    };
    for (const Case& c : cases) {
        const HexParseResult r = ParseHexBytes(QString::fromLatin1(c.text), c.capacity);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        // Bytes are compared only for successful parses; failed cases check just the flag.
        if (c.ok) {
            EXPECT_EQ(r.bytes, c.bytes) << c.text;
        }
    }
    const Bytes bytes { 0x00, 0xAB, 0x7F };
    // Formatting gives two uppercase digits per byte joined by single spaces. No bytes gives a
    // null QString.
    EXPECT_EQ(FormatHexBytes(bytes), QStringLiteral("00 AB 7F"));
    EXPECT_EQ(FormatHexBytes(Bytes {}), QString());
}

// ---- Threads ----------------------------------------------------------------------

} // namespace
