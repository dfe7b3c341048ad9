#pragma once

#include "frame_matcher.h"
#include "frame_texts.h"

#include <QString>

#include <vector>

// Decoding bytes against the catalogue: every position where some frame fits
// becomes a segment with all the frames that fit there; the scan then moves on
// by the shortest of them. Bytes that no frame explains are reported as
// unknown segments (consecutive ones joined).

namespace frames {

struct DecodeSegment {
    size_t offset = 0;
    size_t length = 0; // bytes the scan moved on by
    std::vector<FrameMatch> matches; // empty: unknown bytes
    bool unknown() const { return matches.empty(); }
};

struct DecodeReport {
    std::vector<DecodeSegment> segments;
    int found = 0; // positions where something matched
};

DecodeReport decodeBytes(const FrameCatalog& catalog, const uint8_t* data, size_t size, const MatchFilter& filter = {});
inline DecodeReport decodeBytes(
    const FrameCatalog& catalog, const std::vector<uint8_t>& bytes, const MatchFilter& filter = {})
{
    return decodeBytes(catalog, bytes.data(), bytes.size(), filter);
}

// The interpreter's reading of typed or pasted hex text: line breaks are blanks;
// tokens of one or two hex digits; any other token is a format error.
enum class InterpretStatus { EmptyInput, FormatError, NoMatch, Found };
struct Interpretation {
    InterpretStatus status = InterpretStatus::EmptyInput;
    std::vector<uint8_t> bytes;
    DecodeReport report;
};
Interpretation interpretText(const FrameCatalog& catalog, const QString& text);

// Status line: "tip_input_data", "tip_data_format_error", "tip_interpret_failed",
// or "tip_interpret_cnt" with the count.
QString statusText(const Interpretation& result, const TextLookup& tr);
// Heading of a position with several frames: "tip_various_interpretations" with
// the 1-based position and the number of frames.
QString headingText(const DecodeSegment& segment, const TextLookup& tr);

// One field of a decoded frame, ready to show (repetitions one level deeper).
struct FieldView {
    int depth = 0;
    int position = -1; // of the defining item
    QString key; // the item's name in the catalogue
    QString name; // displayed
    QString value; // displayed value
    QString description;
    ItemValueType type = VT_UNKNOWN;
    std::vector<uint8_t> bytes;
};
std::vector<FieldView> fieldViews(
    const std::vector<FieldNode>& fields, const FrameCatalog& catalog, const TextLookup& tr);

// "Name: field = value, ..." on one line, repetitions in brackets.
QString frameSummary(const FrameMatch& match, const FrameCatalog& catalog, const TextLookup& tr);

// A translated format whose "%d" placeholders take the numbers in order.
QString fillNumbers(const QString& format, std::initializer_list<long long> numbers);

} // namespace frames
