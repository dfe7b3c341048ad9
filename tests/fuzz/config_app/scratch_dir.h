#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// A folder of this process for the files an input becomes; removed at exit.
inline const QString& ScratchDir()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QLatin1Char('/');
    return path;
}

// Empties the scratch folder, so no input sees files an earlier one left.
inline void ClearScratch()
{
    QDir dir(ScratchDir());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

inline bool WriteScratch(const QString& name, const char* data, size_t size)
{
    QFile file(ScratchDir() + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
}

inline QByteArray ReadScratch(const QString& name)
{
    QFile file(ScratchDir() + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace fuzzsupport
