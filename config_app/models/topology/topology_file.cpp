/*
 * Saves a file through QSaveFile, so the target is replaced only when every step succeeds. The
 * callback form opens the file, lets the caller write and commits, and on any failure returns
 * false with the reason in `error` when one is given. The byte-array form wraps a single
 * whole-buffer write in that callback.
 */
#include "topology/topology_file.h"

#include <QSaveFile>

bool saveFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!write(file)) {
        // Cancelling stops the temporary file from ever replacing the target. When the callback
        // failed without a device error, a generic reason is reported instead.
        file.cancelWriting();
        return fail(file.error() != QFileDevice::NoError ? file.errorString()
                                                         : QStringLiteral("the data could not be written"));
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool saveFileSafely(const QString& path, const QByteArray& contents, QString* error)
{
    return saveFileSafely(
        path, [&](QIODevice& device) { return device.write(contents) == contents.size(); }, error);
}
