#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writes a file through a temporary file renamed over it, so a failed write
// never leaves half a file behind. `write` returns false to give up.
bool saveFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error);
bool saveFileSafely(const QString& path, const QByteArray& contents, QString* error);
