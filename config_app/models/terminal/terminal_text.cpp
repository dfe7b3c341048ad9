/*
 * Formats traffic records into terminal lines, turns typed input into send bytes, names a module's
 * command tab and fills one number into a translated format. FormatTrafficBatch builds on
 * FormatTrafficLine, and BuildSendBytes parses hex through ParseHexBytes.
 */
#include "models/terminal/terminal_text.h"

#include <QDateTime>

#include "foundation/config_document.h"
#include "foundation/device_types.h"
#include "foundation/hex_bytes.h"

QString FormatTrafficLine(const RwRecord& record, bool hexShow, const CConfigDocument& texts)
{
    const QString time = QDateTime::fromSecsSinceEpoch(record.time).toString(QStringLiteral("HH:mm:ss"));
    QString line = QStringLiteral("[%1][%2]").arg(time, texts.GetText(record.received ? "recv" : "send"));
    // Shows no more than both the stored bytes and the record's length, and a negative length
    // counts as 0; 5 stored bytes with length 8 show 5.
    const size_t length = std::min<size_t>(record.bytes.size(), static_cast<size_t>(std::max(record.length, 0)));
    if (hexShow) {
        if (length > 0)
            line += QLatin1Char(' ') + FormatHexBytes(record.bytes.data(), length);
    } else {
        size_t end = 0;
        // Text mode stops at the first zero byte, so bytes after it are not shown.
        while (end < length && record.bytes[end] != 0)
            ++end;
        line += QLatin1Char(' ')
            + QString::fromLocal8Bit(reinterpret_cast<const char*>(record.bytes.data()), static_cast<qsizetype>(end));
    }
    return line + QStringLiteral("\r\n");
}

QString FormatTrafficBatch(const TrafficBatch& batch, bool hexShow, const CConfigDocument& texts)
{
    QString text;
    for (const RwRecord& record : batch.records)
        text += FormatTrafficLine(record, hexShow, texts);
    if (batch.droppedBytes > 0)
        text += FillNumber(texts.GetText("tip_bytes_not_shown"), static_cast<long long>(batch.droppedBytes))
            + QStringLiteral("\r\n");
    return text;
}

QString FormatTrafficCounters(uint64_t sent, uint64_t received)
{
    return QStringLiteral("S:%1  R:%2").arg(sent).arg(received);
}

SendBytes BuildSendBytes(const QString& input, bool hexSend, bool appendNewLine)
{
    const QByteArray encoded = input.toLocal8Bit();
    // The capacity is the text's local 8-bit length plus 2; "41 42" gives 7.
    const size_t capacity = static_cast<size_t>(encoded.size()) + 2;
    SendBytes result;
    if (hexSend) {
        const QString trimmed = input.trimmed();
        HexParseResult parsed = ParseHexBytes(trimmed, capacity);
        if (trimmed.isEmpty() || !parsed.ok) {
            result.outcome = SendBytes::HexError;
            return result;
        }
        result.bytes = std::move(parsed.bytes);
    } else {
        result.bytes.assign(encoded.begin(), encoded.end());
    }
    // In text mode the bytes fill the capacity but for 2, so CR LF fits; in hex mode "41 42"
    // yields 2 bytes against a capacity of 7.
    if (appendNewLine && result.bytes.size() + 2 <= capacity) {
        result.bytes.push_back(0x0D);
        result.bytes.push_back(0x0A);
    }
    // Empty text in text mode ends as Empty, and so does a hex parse that succeeds with no bytes.
    result.outcome = result.bytes.empty() ? SendBytes::Empty : SendBytes::Ready;
    return result;
}

QString ProtocolNameFor(int deviceKind, int workType)
{
    if (deviceKind == DEV_KIND_LORA)
        return QStringLiteral("LoRa");
    if (deviceKind != DEV_KIND_ZIGBEE)
        return {};
    switch (workType) {
    case WORK_TYPE_SWIFTBEE: return QStringLiteral("SwiftBee");
    case WORK_TYPE_DOZEBEE: return QStringLiteral("DozeBee");
    case WORK_TYPE_QORNET: return QStringLiteral("QORNET");
    case WORK_TYPE_QORMESH: return QStringLiteral("QorMesh");
    default: return {};
    }
}

QString FillNumber(const QString& format, long long n)
{
    QString out = format;
    // %d wins; %s is used only when no %d exists, and only the first match is replaced, so "%d of
    // %d" with 4 gives "4 of %d".
    qsizetype at = out.indexOf(QStringLiteral("%d"));
    if (at < 0)
        at = out.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        out.replace(at, 2, QString::number(n));
    return out;
}
