/*
 * Works out where the program reads and writes its files: the executable's folder, or an XDG-style
 * per-user folder, each ending in a slash. Reads prefer the per-user copy. A write goes back to
 * the file that was read whenever that location allows it, so later runs keep finding the same
 * copy.
 */
#include "foundation/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <unistd.h>

#include "platform/program_dir.h"

namespace {

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

QString GetProgramDir()
{
    return withSlash(QString::fromStdString(platform::programDirectory()));
}

QString GetUserConfigDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return withSlash(base) + QStringLiteral("RadioDesk/");
}

bool IsDirWritable(const QString& dir)
{
    return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

QString UserFileReadPath(const QString& name)
{
    const QString user = GetUserConfigDir() + name;
    if (QFileInfo::exists(user))
        return user;
    return GetProgramDir() + name;
}

QString UserFileWritePath(const QString& name)
{
    const QString read = UserFileReadPath(name);
    const QFileInfo info(read);
    // A file found only in a folder that cannot be written goes to the per-user folder instead,
    // and because UserFileReadPath checks that folder first, the next read picks up the new copy.
    if (IsDirWritable(info.absolutePath()) && (!info.exists() || info.isWritable()))
        return read;
    return GetUserConfigDir() + name;
}

bool SaveFileSafely(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RunProgram(const QString& path)
{
    return QProcess::startDetached(path, {});
}
