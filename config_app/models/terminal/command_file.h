#pragma once

#include <QString>

#include <optional>
#include <vector>

// The stored command lists: "cmd.xml" (the user's) and "cmd_default.xml" (shipped).
// <Commands><Protocol name="..."><Item name="" data="" type="" comment=""/>...

struct CommandRow {
    QString name;
    QString data; // hex bytes, two-digit tokens separated by blanks
    QString type;
    QString comment;
    bool operator==(const CommandRow&) const = default;
};

struct CommandProtocol {
    QString name;
    std::vector<CommandRow> rows;
    bool operator==(const CommandProtocol&) const = default;
};

struct CommandFile {
    static constexpr size_t kMaxShown = 30;
    std::vector<CommandProtocol> shown; // one tab each, at most kMaxShown
    std::vector<CommandProtocol> extra; // further protocols: not shown, written back unchanged
};

// Nothing when the file cannot be read or is not a command file.
std::optional<CommandFile> ReadCommandFile(const QString& path);
// The file's bytes: declaration line and CR LF, then the protocols in order.
QByteArray CommandFileBytes(const CommandFile& file);

// Where the command lists live, and the rules for reading and writing them.
class CCommandStore {
public:
    // userReadPath: the "cmd.xml" to read; userWritePath: where it is written
    // (the same file, or the per-user copy when the program folder is read-only).
    CCommandStore(QString userReadPath, QString userWritePath, QString defaultPath)
        : m_readPath(std::move(userReadPath))
        , m_writePath(std::move(userWritePath))
        , m_defaultPath(std::move(defaultPath))
    {
    }

    struct LoadResult {
        std::optional<CommandFile> file; // nothing: neither file could be read
        bool fromDefault = false;
        QString keptCopy; // an unreadable user file was moved here
    };
    // The user's file; when it cannot be read, the shipped default. An unreadable
    // user file is first moved aside as a backup, so saving the default content
    // never destroys it.
    LoadResult Load();
    // Nothing is written without protocols. Through a temporary file and a rename.
    bool Save(const CommandFile& file);
    // Restore default: the user's file goes (the next Load reads the default).
    void RemoveUserFile();

    const QString& DefaultPath() const { return m_defaultPath; }
    const QString& WritePath() const { return m_writePath; }

private:
    QString keepAside(const QString& path);

    QString m_readPath;
    QString m_writePath;
    QString m_defaultPath;
    bool m_userFileUnsafe = false; // an unreadable user file could not be moved aside
};
