#pragma once

#include <QByteArray>
#include <QString>

// Where the program finds its data files and keeps the files it writes.

// Folder of the running executable, ending in "/".
QString GetProgramDir();

// The per-user folder for files the program writes when its own folder is not
// writable (an installed program): $XDG_CONFIG_HOME/RadioDesk/ or ~/.config/RadioDesk/.
QString GetUserConfigDir();

bool IsDirWritable(const QString& dir);

// A user file is read from the per-user folder first, then from the program folder.
QString UserFileReadPath(const QString& name);
// It is written where it was read from when that is writable, else to the per-user
// folder (created when needed).
QString UserFileWritePath(const QString& name);

// Writes through a temporary file and a rename, so a failed write leaves the old
// file whole. Creates the folder when needed.
bool SaveFileSafely(const QString& path, const QByteArray& data);

// Starts a program detached from this one; true when it was started.
bool RunProgram(const QString& path);
