/*
 * Converts the black and white lists between their entry types and the text rows that the dialogs
 * and list files use, and reads and writes those files. Import decodes the bytes as Latin-1,
 * splits them into lines and runs each list's line parser through one shared loop that rejects the
 * whole file on any bad line. Export numbers the rows from 1 in the format the parsers accept.
 */
#include "models/network/list_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace {

// The leading hex digits of a piece, as many as there are (none: 0).
uint32_t leadingHex(const QString& piece)
{
    // Each digit shifts the value left by four bits, so "1a" gives 0x1A. More than eight digits
    // push the high ones out of the 32 bits.
    uint32_t value = 0;
    for (const QChar c : piece) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

// The file's lines up to its first zero byte, CR LF, CR or LF ending each.
QStringList fileLines(const QByteArray& content)
{
    const int end = content.indexOf('\0');
    QString text = QString::fromLatin1(end < 0 ? content : content.left(end));
    // CR LF is replaced first so that it becomes one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break would leave an empty last piece; dropping it keeps the count equal to the
    // file's lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

template <class Entry, class Parse> ListImport<Entry> parseLines(const QByteArray& content, Parse parse)
{
    ListImport<Entry> result;
    const QStringList lines = fileLines(content);
    // Line numbers count blank lines too, since i runs over every line.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (const std::optional<Entry> entry = parse(line))
            result.entries.push_back(*entry);
        else
            result.badLines.push_back(i + 1);
    }
    // Entries are dropped on any bad line, so a caller never gets a partial list.
    if (!result.badLines.empty())
        result.entries.clear();
    return result;
}

std::optional<BlockedNetwork> parseBlacklistLine(const QString& line)
{
    static const QRegularExpression kLine(
        QStringLiteral("^[+-]?\\d+\\s*,\\s*(?:0[xX])?([0-9A-Fa-f]+)\\s*,\\s*(?:0[xX])?([0-9A-Fa-f]+)$"));
    const QRegularExpressionMatch match = kLine.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // A number beyond 16 bits is refused, not cut: it would add another entry.
    bool panOk = false;
    bool maskOk = false;
    // toUInt also fails for more digits than 32 bits hold, which the pattern alone does not stop.
    const uint panId = match.captured(1).toUInt(&panOk, 16);
    const uint mask = match.captured(2).toUInt(&maskOk, 16);
    if (!panOk || !maskOk || panId > 0xFFFF || mask > 0xFFFF)
        return std::nullopt;
    return BlockedNetwork { static_cast<uint16_t>(panId), static_cast<uint16_t>(mask) };
}

std::optional<NodeMac> parseWhitelistLine(const QString& line)
{
    // The MAC part is at most 49 hex digits and colons; ParseMac then needs eight non-empty
    // pieces.
    static const QRegularExpression kLine(QStringLiteral("^[+-]?\\d+\\s*,\\s*([0-9A-Fa-f:]{1,49})$"));
    const QRegularExpressionMatch match = kLine.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return ParseMac(match.captured(1));
}

} // namespace

std::optional<NodeMac> ParseMac(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() < 8)
        return std::nullopt;
    NodeMac mac {};
    for (size_t i = 0; i < mac.size(); ++i)
        mac[i] = static_cast<uint8_t>(leadingHex(pieces[static_cast<int>(i)]) & 0xFF);
    return mac;
}

QString MacText(const NodeMac& mac)
{
    QStringList parts;
    for (const uint8_t b : mac)
        parts << QString::asprintf("%02X", b);
    return parts.join(QLatin1Char(':'));
}

QString BlacklistRowText(int row, const BlockedNetwork& entry)
{
    // For example, row 3 with PAN 0x1A2B and mask 0xFF gives "3,0x1A2B,0x00FF".
    return QString::asprintf("%d,0x%04X,0x%04X", row, entry.panId, entry.channelMask);
}

QString WhitelistRowText(int row, const NodeMac& mac)
{
    return QStringLiteral("%1,%2").arg(row).arg(MacText(mac));
}

ListImport<BlockedNetwork> ParseBlacklistFile(const QByteArray& content)
{
    return parseLines<BlockedNetwork>(content, parseBlacklistLine);
}

ListImport<NodeMac> ParseWhitelistFile(const QByteArray& content)
{
    return parseLines<NodeMac>(content, parseWhitelistLine);
}

QByteArray BlacklistFileText(const std::vector<BlockedNetwork>& entries)
{
    QByteArray out;
    for (size_t i = 0; i < entries.size(); ++i)
        out += BlacklistRowText(static_cast<int>(i + 1), entries[i]).toLatin1() + "\r\n";
    return out;
}

QByteArray WhitelistFileText(const std::vector<NodeMac>& macs)
{
    QByteArray out;
    for (size_t i = 0; i < macs.size(); ++i)
        out += WhitelistRowText(static_cast<int>(i + 1), macs[i]).toLatin1() + "\r\n";
    return out;
}

std::optional<QByteArray> ReadListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool WriteListFile(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    // A short write counts as a failure, and commit runs only after the whole content is written,
    // so the target is replaced only on success.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    if (!ok && error != nullptr)
        *error = file.errorString();
    return ok;
}
