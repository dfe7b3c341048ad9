// Arbitrary "config.xml" and language files. The input is cut at zero bytes:
// the first piece is "config.xml", the next ones the language files it may name
// ("lang_ui.xml", "lang_props.xml", "lang_frames.xml", "lang_more.xml"). Every
// text must be found or fall back to its key, and a language chosen must be the
// one the saved file gives back.
#include "foundation/config_document.h"
#include "scratch_dir.h"

#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

const char* const kFileNames[] = { "config.xml", "lang_ui.xml", "lang_props.xml", "lang_frames.xml", "lang_more.xml" };
const char* const kKeys[] = { "tip_dev_get_prop_fail", "wnd_property", "BaudRate", "", "\\n", "a\\nb" };

void writeFiles(const uint8_t* data, size_t size)
{
    size_t start = 0;
    for (const char* name : kFileNames) {
        if (start > size)
            break;
        size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        Check(WriteScratch(QString::fromLatin1(name), reinterpret_cast<const char*>(data) + start, end - start));
        start = end + 1;
    }
}

void askTexts(const CConfigDocument& document)
{
    for (const char* key : kKeys) {
        const QString text = document.GetText(key);
        if (!document.HasKey(key))
            Check(text == QString::fromUtf8(key).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    }
    Check(document.GetText(static_cast<const char*>(nullptr)).isEmpty());
}

// The last language is chosen and saved; the file read again gives it back.
void chooseLanguage(CConfigDocument& document, const std::string& configPath)
{
    const int count = static_cast<int>(document.GetLanguageList().size());
    Check(document.GetLanguageIndex() >= 0 && document.GetLanguageIndex() < std::max(count, 1));
    Check(!document.SetLanguage(count));
    Check(!document.SetLanguage(-1));
    if (count == 0)
        return;
    Check(document.SetLanguage(count - 1));
    Check(document.GetLanguageName() == document.GetLanguageList().back());
    CConfigDocument again;
    Check(again.Load(configPath));
    Check(again.GetLanguageList() == document.GetLanguageList());
    Check(again.GetLanguageIndex() == count - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClearScratch();
    writeFiles(data, size);
    const std::string configPath = (ScratchDir() + QLatin1String(kFileNames[0])).toStdString();
    CConfigDocument document;
    const bool loaded = document.Load(configPath);
    askTexts(document);
    if (loaded)
        chooseLanguage(document, configPath);
    return 0;
}
