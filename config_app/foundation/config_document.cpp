/*
 * Loads config.xml, follows the include chain of language files named by its locale attribute, and
 * answers key lookups against those files in chain order. Load resets all state, builds the sorted
 * language list from the element names under each entry's to node, and picks the current language
 * from /config/language/value. SetLanguage edits a copy of the main document and replaces the
 * original only after the save succeeds.
 */
#include "foundation/config_document.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "foundation/app_paths.h"

namespace {

constexpr const char* kLanguageValuePath = "/config/language/value";

bool isAbsolutePath(const std::string& path)
{
    // A drive letter such as "C:" or a leading slash counts as absolute; any other path is joined
    // onto a base folder.
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '/');
}

// Everything up to and including the last slash or backslash.
std::string directoryOf(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string resolve(const std::string& baseDir, const std::string& path)
{
    return isAbsolutePath(path) ? path : baseDir + path;
}

std::string canonical(const std::string& path)
{
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(path, error);
    // weakly_canonical also accepts files that do not exist; on error the raw path serves as the
    // cycle key instead.
    return error ? path : result.string();
}

QString unescapeNewlines(QString text)
{
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

} // namespace

CConfigDocument::CConfigDocument() = default;
CConfigDocument::~CConfigDocument() = default;

CConfigDocument& CConfigDocument::Instance()
{
    // The lambda runs once, on the first call; reading may come from the program folder while
    // SetLanguage saves to the path UserFileWritePath chooses, which can be the per-user folder.
    static CConfigDocument* document = [] {
        auto* doc = new CConfigDocument; // lives until exit; texts may be asked for late
        const QString readPath = UserFileReadPath(QStringLiteral("config.xml"));
        doc->Load(readPath.toStdString(), GetProgramDir().toStdString());
        doc->SetSavePath(UserFileWritePath(QStringLiteral("config.xml")).toStdString());
        return doc;
    }();
    return *document;
}

bool CConfigDocument::Load(const std::string& configPath, const std::string& languageDir)
{
    m_main.reset();
    m_languageDocs.clear();
    m_languages.clear();
    m_languageIndex = 0;
    m_languageName.clear();
    m_path = configPath;
    m_savePath = configPath;
    m_mainLoaded = static_cast<bool>(m_main.load_file(configPath.c_str()));
    bool ok = m_mainLoaded;
    if (m_mainLoaded) {
        const std::string locale = m_main.document_element().attribute("locale").value();
        if (!locale.empty()) {
            std::vector<std::string> seen;
            ok = loadLanguageChain(locale, languageDir.empty() ? directoryOf(configPath) : languageDir, seen);
        }
    }
    // After a failed chain the list stays empty, but the files read before the failure stay in
    // m_languageDocs and still answer GetText.
    if (ok)
        buildLanguageList();
    const std::string current = m_main.select_node(kLanguageValuePath).node().text().get();
    const auto found = std::find(m_languages.begin(), m_languages.end(), current);
    // A stored value that is not in the list, or no value at all, falls back to index 0, the first
    // name in sorted order; with an empty list the name stays empty.
    m_languageIndex = found == m_languages.end() ? 0 : static_cast<int>(found - m_languages.begin());
    if (!m_languages.empty())
        m_languageName = m_languages[m_languageIndex];
    return ok;
}

bool CConfigDocument::loadLanguageChain(
    const std::string& path, const std::string& baseDir, std::vector<std::string>& seen)
{
    std::string file = resolve(baseDir, path);
    // Example: a.xml includes b.xml, which includes a.xml again; a and b are read, the second a is
    // found in seen, and the chain ends with true.
    for (;;) {
        const std::string key = canonical(file);
        // A chain that comes back to a file already read ends there.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return true;
        seen.push_back(key);
        auto doc = std::make_unique<pugi::xml_document>();
        if (!doc->load_file(file.c_str()))
            return false;
        const std::string include = doc->document_element().attribute("include").value();
        m_languageDocs.push_back(std::move(doc));
        if (include.empty())
            return true;
        // Each include is resolved against the folder of the file that names it, not the first
        // base folder.
        file = resolve(directoryOf(file), include);
    }
}

void CConfigDocument::buildLanguageList()
{
    std::set<std::string> names;
    for (const auto& doc : m_languageDocs) {
        for (pugi::xml_node entry : doc->document_element().children()) {
            for (pugi::xml_node language : entry.child("to").children()) {
                // Only element children count, so text or comments inside to add no language.
                if (language.type() == pugi::node_element)
                    names.insert(language.name());
            }
        }
    }
    m_languages.assign(names.begin(), names.end());
}

pugi::xml_node CConfigDocument::findEntry(const char* key) const
{
    for (const auto& doc : m_languageDocs) {
        for (pugi::xml_node entry : doc->document_element().children()) {
            // Files are searched in chain order, so an entry in the locale file wins over one in a
            // file it includes.
            if (std::strcmp(entry.child("from").text().get(), key) == 0)
                return entry;
        }
    }
    return {};
}

bool CConfigDocument::HasKey(const char* key) const
{
    return key != nullptr && findEntry(key);
}

QString CConfigDocument::GetText(const char* key) const
{
    if (key == nullptr)
        return {};
    const pugi::xml_node entry = findEntry(key);
    // An unknown key is shown as itself, with its literal \n sequences turned into line breaks.
    if (!entry)
        return unescapeNewlines(QString::fromUtf8(key));
    const pugi::xml_node to = entry.child("to");
    pugi::xml_node chosen = to.child(m_languageName.c_str());
    if (!chosen) {
        for (pugi::xml_node language : to.children()) {
            if (language.type() == pugi::node_element
                && std::strncmp(language.name(), m_languageName.c_str(), 2) == 0) {
                chosen = language;
                break;
            }
        }
    }
    if (!chosen)
        chosen = to.child("default");
    return unescapeNewlines(QString::fromUtf8(chosen.text().get()));
}

bool CConfigDocument::SetLanguage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_languages.size()))
        return false;
    // The choice is made on a copy: a file that cannot be written leaves the
    // document and the current language as they were.
    pugi::xml_document changed;
    // reset copies the whole loaded tree; without a loaded file, a bare config root is started
    // instead.
    if (m_mainLoaded)
        changed.reset(m_main);
    else
        changed.append_child("config");
    pugi::xml_node root = changed.document_element();
    pugi::xml_node language = root.child("language");
    if (!language)
        language = root.append_child("language");
    pugi::xml_node value = language.child("value");
    if (!value)
        value = language.append_child("value");
    value.text().set(m_languages[index].c_str());

    std::ostringstream out;
    changed.save(out, "\t", pugi::format_indent | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    const std::string text = out.str();
    if (!SaveFileSafely(
            QString::fromStdString(m_savePath), QByteArray(text.data(), static_cast<qsizetype>(text.size()))))
        return false;
    m_main.reset(changed);
    m_mainLoaded = true;
    m_languageIndex = index;
    m_languageName = m_languages[index];
    return true;
}

QString GetText(const char* key)
{
    return CConfigDocument::Instance().GetText(key);
}
