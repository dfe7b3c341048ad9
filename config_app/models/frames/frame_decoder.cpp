/*
 * Turns raw bytes into a report of segments by trying catalogue frames at each offset through
 * matchAt, and renders such reports as text. interpretText parses typed hex and passes the bytes
 * to decodeBytes. statusText, headingText, fieldViews and frameSummary turn the results into
 * display strings through displayName, valueText and the tr lookup, and fillNumbers puts counts
 * into translated formats.
 */
#include "frame_decoder.h"

#include "foundation/hex_bytes.h"

#include <QStringList>

namespace frames {

DecodeReport decodeBytes(const FrameCatalog& catalog, const uint8_t* data, size_t size, const MatchFilter& filter)
{
    DecodeReport report;
    size_t pos = 0;
    while (pos < size) {
        std::vector<FrameMatch> matches = matchAt(catalog, data + pos, size - pos, filter);
        // When nothing fits, one byte is added to the unknown segment at the end of the report. A
        // new segment is opened if the report is empty or its last segment matched, so runs of
        // unknown bytes join into one.
        if (matches.empty()) {
            if (report.segments.empty() || !report.segments.back().unknown())
                report.segments.push_back({ pos, 0, {} });
            ++report.segments.back().length;
            ++pos;
            continue;
        }
        // The scan moves on by the shortest match so that a frame starting inside a longer one is
        // still tried. With matches of 6 and 10 bytes at offset 0, the segment is 6 long and the
        // next try is at 6.
        size_t step = matches.front().consumed;
        for (const FrameMatch& m : matches)
            step = std::min(step, m.consumed);
        step = std::max<size_t>(step, 1); // a frame of no bytes must not stall the scan
        report.segments.push_back({ pos, step, std::move(matches) });
        // found counts matching positions, not frames: a position where three frames fit adds 1.
        ++report.found;
        pos += step;
    }
    return report;
}

Interpretation interpretText(const FrameCatalog& catalog, const QString& text)
{
    Interpretation result;
    // Only truly empty text keeps EmptyInput; text holding only line breaks goes on to the parser.
    if (text.isEmpty())
        return result;
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Every token is read: the whole input is the user's, none of it is dropped.
    HexParseResult parsed = ParseHexBytes(flat, static_cast<size_t>(flat.size()));
    if (!parsed.ok) {
        result.status = InterpretStatus::FormatError;
        return result;
    }
    result.bytes = std::move(parsed.bytes);
    result.report = decodeBytes(catalog, result.bytes);
    // Found needs at least one matching position; bytes that parse but fit no frame give NoMatch.
    result.status = result.report.found > 0 ? InterpretStatus::Found : InterpretStatus::NoMatch;
    return result;
}

QString fillNumbers(const QString& format, std::initializer_list<long long> numbers)
{
    QString out = format;
    qsizetype from = 0;
    for (long long n : numbers) {
        // The search goes on after the inserted digits. Extra numbers are dropped once the
        // placeholders run out, and extra placeholders stay as literal "%d". For example, "%d of
        // %d" with {3, 7} gives "3 of 7".
        const qsizetype at = out.indexOf(QLatin1String("%d"), from);
        if (at < 0)
            break;
        const QString digits = QString::number(n);
        out.replace(at, 2, digits);
        from = at + digits.size();
    }
    return out;
}

QString statusText(const Interpretation& result, const TextLookup& tr)
{
    const auto text = [&tr](const char* key) { return displayName(QString::fromLatin1(key), tr); };
    switch (result.status) {
    case InterpretStatus::EmptyInput: return text("tip_input_data");
    case InterpretStatus::FormatError: return text("tip_data_format_error");
    case InterpretStatus::NoMatch: return text("tip_interpret_failed");
    case InterpretStatus::Found: break;
    }
    // Only Found reaches this line, so the count is always the number of matching positions.
    return fillNumbers(text("tip_interpret_cnt"), { result.report.found });
}

QString headingText(const DecodeSegment& segment, const TextLookup& tr)
{
    return fillNumbers(displayName(QStringLiteral("tip_various_interpretations"), tr),
        { static_cast<long long>(segment.offset + 1), static_cast<long long>(segment.matches.size()) });
}

namespace {

void addViews(const std::vector<FieldNode>& fields, int depth, const FrameCatalog& catalog, const TextLookup& tr,
    std::vector<FieldView>& out)
{
    // Pre-order with depth + 1 for children, so each repetition's items follow their count item
    // one level deeper.
    for (const FieldNode& node : fields) {
        out.push_back(
            { depth, node.position, node.item.name, displayName(node.item.name, tr), valueText(node.item, catalog, tr),
                itemDescription(node.item.name, tr), node.item.valueType, node.item.frameBytes() });
        addViews(node.children, depth + 1, catalog, tr, out);
    }
}

QString summaryOf(const std::vector<FieldNode>& fields, const FrameCatalog& catalog, const TextLookup& tr)
{
    QStringList parts;
    for (const FieldNode& node : fields) {
        QString part = displayName(node.item.name, tr) + QStringLiteral(" = ") + valueText(node.item, catalog, tr);
        // Children nest in brackets recursively, e.g. "Count = 2 [A = 1, A = 2]".
        if (!node.children.empty())
            part += QStringLiteral(" [") + summaryOf(node.children, catalog, tr) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

std::vector<FieldView> fieldViews(
    const std::vector<FieldNode>& fields, const FrameCatalog& catalog, const TextLookup& tr)
{
    std::vector<FieldView> out;
    addViews(fields, 0, catalog, tr, out);
    return out;
}

QString frameSummary(const FrameMatch& match, const FrameCatalog& catalog, const TextLookup& tr)
{
    // frameIndex is used without a check, so the match must come from this same catalogue.
    const FrameDef& frame = catalog.frames()[static_cast<size_t>(match.frameIndex)];
    return displayName(frame.name, tr) + QStringLiteral(": ") + summaryOf(match.fields, catalog, tr);
}

} // namespace frames
