/*
 * Saves and loads range test runs as CSV: a fixed header line, then one line per packet with seven
 * fields in header order. Writing formats each packet through csvLine and flushes in chunks.
 * Reading limits the line length, strips line ends and a leading byte order mark, skips blank
 * lines and requires the header before any data. Each row is parsed through a table of field
 * readers, and reading stops at the first problem, reporting its line number.
 */
#include "models/rangetest/range_run_file.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include <climits>

const char* const kRangeRunCsvHeader = "time,sequence,sent,received,local_rssi,remote_rssi,round_trip_ms";

namespace {

constexpr int kColumns = 7;
// Far above any line this writer makes; stops a file without line breaks
// from being read into memory whole.
constexpr qint64 kMaxLineBytes = 256;
constexpr qsizetype kWriteChunk = 64 * 1024;

QByteArray timeText(int64_t ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // The offset is made explicit so that the ISO text carries the local UTC offset and reads back
    // to the same instant.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
}

QByteArray optionalNumber(int value, int none)
{
    // A sentinel value is written as an empty field.
    return value == none ? QByteArray() : QByteArray::number(value);
}

QByteArray csvLine(const RangePacket& p)
{
    return timeText(p.timeMs) + ',' + QByteArray::number(p.sequence) + ',' + (p.sent ? '1' : '0') + ','
        + (p.received ? '1' : '0') + ',' + optionalNumber(p.localRssi, kNoRssi) + ','
        + optionalNumber(p.remoteRssi, kNoRssi) + ',' + optionalNumber(p.roundTripMs, kNoRoundTrip) + '\n';
}

// Each field reader fills its part of the packet or says what is wrong.
using FieldReader = QString (*)(const QByteArray& field, RangePacket& packet);

QString readTime(const QByteArray& field, RangePacket& packet)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(field), Qt::ISODateWithMs);
    if (!time.isValid())
        return QStringLiteral("time is not an ISO 8601 date and time");
    packet.timeMs = time.toMSecsSinceEpoch();
    return {};
}

QString readSequence(const QByteArray& field, RangePacket& packet)
{
    bool ok = false;
    packet.sequence = field.toULongLong(&ok);
    return ok ? QString() : QStringLiteral("sequence is not a number");
}

QString readFlag(const QByteArray& field, bool& flag, const char* name)
{
    // Only the exact texts "0" and "1" are accepted; "true" or " 1" are refused.
    if (field != "0" && field != "1")
        return QStringLiteral("%1 must be 0 or 1").arg(QLatin1String(name));
    flag = field == "1";
    return {};
}

QString readSent(const QByteArray& field, RangePacket& packet)
{
    return readFlag(field, packet.sent, "sent");
}

QString readReceived(const QByteArray& field, RangePacket& packet)
{
    return readFlag(field, packet.received, "received");
}

QString readOptional(const QByteArray& field, int& value, int none, int minimum, const char* name)
{
    // An empty field is the only way to read back the sentinel: a round trip of -1 is below its
    // minimum of 0 and is refused.
    if (field.isEmpty()) {
        value = none;
        return {};
    }
    bool ok = false;
    value = field.toInt(&ok);
    if (!ok || value < minimum)
        return QStringLiteral("%1 is not a valid number").arg(QLatin1String(name));
    return {};
}

QString readLocalRssi(const QByteArray& field, RangePacket& packet)
{
    // INT_MIN as the minimum lets any integer through, including negatives such as -75.
    return readOptional(field, packet.localRssi, kNoRssi, INT_MIN, "local_rssi");
}

QString readRemoteRssi(const QByteArray& field, RangePacket& packet)
{
    return readOptional(field, packet.remoteRssi, kNoRssi, INT_MIN, "remote_rssi");
}

QString readRoundTrip(const QByteArray& field, RangePacket& packet)
{
    return readOptional(field, packet.roundTripMs, kNoRoundTrip, 0, "round_trip_ms");
}

// Indexed by column, so this order must match kRangeRunCsvHeader.
constexpr FieldReader kFieldReaders[kColumns]
    = { readTime, readSequence, readSent, readReceived, readLocalRssi, readRemoteRssi, readRoundTrip };

QString readRow(const QByteArray& line, RangePacket& packet)
{
    const QList<QByteArray> fields = line.split(',');
    // A missing or extra comma is reported before any field is read.
    if (fields.size() != kColumns)
        return QStringLiteral("%1 fields instead of %2").arg(fields.size()).arg(kColumns);
    for (int i = 0; i < kColumns; ++i) {
        const QString problem = kFieldReaders[i](fields[i], packet);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<RangeRun> fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

bool writeRangeRunCsv(QIODevice& device, const RangeRun& run)
{
    QByteArray buffer = QByteArray(kRangeRunCsvHeader) + '\n';
    for (const RangePacket& packet : run) {
        buffer += csvLine(packet);
        // The buffer is written out each time it reaches 64 KiB, which keeps memory bounded for
        // long runs. Any write shorter than the buffer fails the whole save.
        if (buffer.size() >= kWriteChunk) {
            if (device.write(buffer) != buffer.size())
                return false;
            buffer.clear();
        }
    }
    return device.write(buffer) == buffer.size();
}

std::optional<RangeRun> readRangeRunCsv(QIODevice& device, QString* error)
{
    RangeRun run;
    bool headerSeen = false;
    for (int lineNumber = 1; !device.atEnd(); ++lineNumber) {
        const QByteArray raw = device.readLine(kMaxLineBytes);
        // A piece without a line break before the end of the device hit the length limit. A last
        // line without a break at the very end is accepted.
        if (!raw.endsWith('\n') && !device.atEnd())
            return fail(error, QStringLiteral("line %1: line too long").arg(lineNumber));
        QByteArray line = withoutLineEnd(raw);
        // A UTF-8 byte order mark is removed only from the first line.
        if (lineNumber == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        // Blank lines are skipped anywhere, even before the header, but still count for line
        // numbers.
        if (line.isEmpty())
            continue;
        if (!headerSeen) {
            if (line != kRangeRunCsvHeader)
                return fail(error, QStringLiteral("line %1: not a range test run (header expected)").arg(lineNumber));
            headerSeen = true;
            continue;
        }
        RangePacket packet;
        const QString problem = readRow(line, packet);
        if (!problem.isEmpty())
            return fail(error, QStringLiteral("line %1: %2").arg(lineNumber).arg(problem));
        run.push_back(packet);
    }
    if (!headerSeen)
        return fail(error, QStringLiteral("empty file: not a range test run"));
    // A file holding only the header gives a valid, empty run.
    return run;
}

bool saveRangeRun(const QString& path, const RangeRun& run, QString* error)
{
    QSaveFile file(path);
    // commit runs only after a complete write, so a failed save leaves any existing file as it
    // was.
    if (file.open(QIODevice::WriteOnly) && writeRangeRunCsv(file, run) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

std::optional<RangeRun> loadRangeRun(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    return readRangeRunCsv(file, error);
}
