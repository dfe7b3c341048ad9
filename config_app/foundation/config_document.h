#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

// "config.xml" and the chain of language files it names: the key-to-text lookup
// behind every visible text, and the choice of the interface language.
class CConfigDocument {
public:
    CConfigDocument();
    ~CConfigDocument();

    // The program's document: "config.xml" read from the per-user folder first,
    // then from the program folder; loaded on first use.
    static CConfigDocument& Instance();

    // Reads the configuration and its language chain. Relative language paths are
    // resolved against languageDir when given, else against the file's own folder
    // (a per-user copy of the file still finds the shipped language files).
    // Returns false when any file of the chain could not be read.
    bool Load(const std::string& configPath, const std::string& languageDir = {});
    // Where SetLanguage saves; by default the loaded path.
    void SetSavePath(const std::string& path) { m_savePath = path; }

    QString GetText(const char* key) const;
    QString GetText(const std::string& key) const { return GetText(key.c_str()); }
    // True when some language file has an entry for the key.
    bool HasKey(const char* key) const;

    const std::vector<std::string>& GetLanguageList() const { return m_languages; }
    int GetLanguageIndex() const { return m_languageIndex; }
    const std::string& GetLanguageName() const { return m_languageName; }
    // 1033 (English, United States) for "en", 2052 (Chinese, PRC) otherwise.
    int MessageLanguageId() const { return m_languageName == "en" ? 1033 : 2052; }

    // Makes the language current and saves it in the configuration file. False when
    // the index is out of range or the file could not be written.
    bool SetLanguage(int index);

private:
    bool loadLanguageChain(const std::string& path, const std::string& baseDir, std::vector<std::string>& seen);
    void buildLanguageList();
    pugi::xml_node findEntry(const char* key) const;

    pugi::xml_document m_main;
    bool m_mainLoaded = false;
    std::string m_path;
    std::string m_savePath;
    std::vector<std::unique_ptr<pugi::xml_document>> m_languageDocs;
    std::vector<std::string> m_languages;
    int m_languageIndex = 0;
    std::string m_languageName;
};

// The program's lookup: CConfigDocument::Instance().GetText(key).
QString GetText(const char* key);
