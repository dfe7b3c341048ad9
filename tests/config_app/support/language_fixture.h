/*
 * Helpers that write and read the language tests' files, and a fixture whose setup writes two
 * language files that include each other. Each test then loads them through a config.xml naming a
 * chosen language. LoadWith rewrites config.xml on every call and loads it into the same document,
 * so one test can load several languages in turn.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include "child_process.h"
#include "foundation/config_document.h"

// Files of the language tests, and a configuration chain of two language files.

inline void WriteFile(const QString& path, const QByteArray& text)
{
    // Creating the parent folders first lets a path such as "sub/b.xml" be written into an empty
    // temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A shipped file in the binary folder.
inline std::string BinPath(const std::string& name)
{
    return testsupport::binDir() + "/" + name;
}

inline QByteArray ConfigText(const char* locale, const char* language)
{
    // The config names the first language file in its locale attribute, carries one unrelated
    // element, and picks the language in its value.
    return QByteArray("<?xml version=\"1.0\"?>\n<config locale=\"") + locale
        + "\">\n\t<other keep=\"1\"/>\n\t<language>\n\t\t<value>" + language + "</value>\n\t</language>\n</config>\n";
}

class LanguageChain : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CConfigDocument doc;

    void SetUp() override
    {
        // a.xml and sub/b.xml include each other and both define "dup"; some entries have no en
        // text, and one has only a default besides fr.
        WriteFile(dir.filePath("a.xml"), R"(<?xml version="1.0" encoding="utf-8"?>
<texts include="sub/b.xml">
  <e><from>hello</from><to><en_US>Howdy</en_US><en>Hello</en><zh>你好</zh></to></e>
  <e><from>dup</from><to><en>from a</en></to></e>
  <e><from>multi</from><to><en>line1\nline2</en></to></e>
  <e><from>nolang</from><to><fr>Bonjour</fr></to></e>
  <e><from>withdefault</from><to><fr>x</fr><default>Def</default></to></e>
</texts>)");
        WriteFile(dir.filePath("sub/b.xml"), R"(<?xml version="1.0" encoding="utf-8"?>
<texts include="../a.xml">
  <e><from>dup</from><to><en>from b</en></to></e>
  <e><from>only_b</from><to><zh_CN>仅B</zh_CN></to></e>
</texts>)");
    }

    bool LoadWith(const char* language, const char* locale = "a.xml")
    {
        WriteFile(dir.filePath("config.xml"), ConfigText(locale, language));
        return doc.Load(dir.filePath("config.xml").toStdString());
    }
};
