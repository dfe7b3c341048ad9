/*
 * Edits one frame's items as an expanded tree and keeps the frame's bytes current. The constructor
 * expands the definition's values into m_fields, then regenerate restores calculated fields,
 * recomputes lengths and sums, and serialises the result into m_bytes. setText finds a node by an
 * index path and refuses fixed and calculated items. It then hands the text to a reader chosen by
 * value type, restores the item if reading fails, and regenerates only on success. A new repeat
 * count resizes that node's children: existing repetitions are kept and new ones come from the
 * definition. The change is undone if the tree would pass the item or byte limits. findField turns
 * a dotted name spec into such a path.
 */
#include "frame_editor.h"

#include "foundation/hex_bytes.h"

#include <QRegularExpression>

#include <algorithm>

namespace frames {

using SetResult = FrameEditor::SetResult;
using Error = FrameEditor::Error;

namespace {

SetResult failure(Error error, const FrameItemDef& item, const QString& why)
{
    return { error, QStringLiteral("%1: %2").arg(item.name, why) };
}

// Hex byte text of exactly the item's length; "_" (an unfilled mask position) reads as 0.
SetResult readExactHex(const FrameItemDef& item, const QString& text, std::vector<uint8_t>& out)
{
    QString masked = text;
    // The parsed length must equal valueLen exactly: with valueLen 2, "0A 1B 2C" fails with
    // WrongLength, and "0A __" gives 0A 00.
    masked.replace(QLatin1Char('_'), QLatin1Char('0'));
    HexParseResult parsed = ParseHexBytes(masked, static_cast<size_t>(masked.size()) + 1);
    if (!parsed.ok)
        return failure(Error::BadText, item, QStringLiteral("\"%1\" is not hex bytes such as \"0A 1B\"").arg(text));
    if (parsed.bytes.size() != static_cast<size_t>(item.valueLen))
        return failure(Error::WrongLength, item,
            QStringLiteral("expects %1 hex bytes, got %2").arg(item.valueLen).arg(parsed.bytes.size()));
    out = std::move(parsed.bytes);
    return {};
}

SetResult readHex(FrameItemDef& item, const QString& text)
{
    std::vector<uint8_t> bytes;
    SetResult r = readExactHex(item, text, bytes);
    if (r.ok())
        item.value = std::move(bytes);
    return r;
}

SetResult readString(FrameItemDef& item, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters; "é" takes 2. The value is then zero-filled to
    // valueLen, with the text at the start, so shorter texts are NUL-padded.
    if (bytes.size() > item.valueLen)
        return failure(Error::TooLong, item,
            QStringLiteral("the text takes %1 bytes, the field holds %2").arg(bytes.size()).arg(item.valueLen));
    item.value.assign(static_cast<size_t>(item.valueLen), 0);
    std::copy(bytes.begin(), bytes.end(), item.value.begin());
    return {};
}

SetResult readPayload(FrameItemDef& item, const QString& text)
{
    HexParseResult parsed = ParseHexBytes(text, static_cast<size_t>(text.size()) + 1);
    if (!parsed.ok)
        return failure(Error::BadText, item, QStringLiteral("\"%1\" is not hex bytes such as \"0A 1B\"").arg(text));
    if (parsed.bytes.size() > static_cast<size_t>(kMaxItemLen))
        return failure(Error::TooLong, item, QStringLiteral("a payload holds at most %1 bytes").arg(kMaxItemLen));
    // A payload takes its length from the input, so valueLen follows what was typed, up to
    // kMaxItemLen.
    item.valueLen = static_cast<int32_t>(parsed.bytes.size());
    item.value = std::move(parsed.bytes);
    return {};
}

SetResult readRange(FrameItemDef& item, const QString& text, const RestraintDef* restraint)
{
    QString digits = text;
    digits.replace(QLatin1Char('_'), QLatin1Char('0')).remove(QLatin1Char(' '));
    static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (!kHex.match(digits).hasMatch())
        return failure(Error::BadText, item, QStringLiteral("\"%1\" is not a hex number").arg(text));
    bool fits = false;
    const qulonglong read = digits.toULongLong(&fits, 16);
    // Too many digits count as the largest number, which the range then limits.
    int64_t n = fits && read <= uint64_t(INT64_MAX) ? static_cast<int64_t>(read) : INT64_MAX;
    const int64_t min = restraint ? restraint->min : 0;
    const int64_t max = restraint ? restraint->max : 0;
    n = n < min ? min : (n > max ? max : n);
    // setNumber keeps only the low 32 bits of the clamped value.
    item.setNumber(static_cast<uint64_t>(n));
    return {};
}

std::optional<int32_t> optionByText(const QString& text, const RestraintDef* restraint, const TextLookup& tr)
{
    if (!restraint)
        return std::nullopt;
    // The first option that matches wins: exact optionText, or its desc or the display name of its
    // desc, both compared without case.
    for (const RestraintOption& option : restraint->options)
        if (text == optionText(option, tr) || text.compare(option.desc, Qt::CaseInsensitive) == 0
            || text.compare(displayName(option.desc, tr), Qt::CaseInsensitive) == 0)
            return option.value;
    return std::nullopt;
}

SetResult readOption(FrameItemDef& item, const QString& input, const RestraintDef* restraint, const TextLookup& tr)
{
    const QString text = input.trimmed();
    std::optional<int32_t> value = optionByText(text, restraint, tr);
    if (!value) {
        // The fallback takes one or two leading hex digits that are not followed by a third, so
        // "0A rest" reads 0x0A and "123" is refused.
        static const QRegularExpression kLeadingHex(QStringLiteral("^([0-9A-Fa-f]{1,2})(?![0-9A-Fa-f])"));
        const QRegularExpressionMatch m = kLeadingHex.match(text);
        if (!m.hasMatch())
            return failure(
                Error::BadText, item, QStringLiteral("\"%1\" is neither an option nor a hex byte").arg(input));
        value = m.captured(1).toInt(nullptr, 16);
    }
    // With no restraint, or a restraint without options, any byte is accepted.
    if (restraint && !restraint->options.empty()) {
        const auto& opts = restraint->options;
        if (std::none_of(opts.begin(), opts.end(), [&](const RestraintOption& o) { return o.value == *value; })) {
            QStringList allowed;
            for (const RestraintOption& o : opts)
                allowed << optionText(o, tr);
            return failure(
                Error::NotAnOption, item, QStringLiteral("choose one of: ") + allowed.join(QStringLiteral("; ")));
        }
    }
    // Only the first byte is written; an item with valueLen 0 keeps its value.
    if (item.valueLen > 0) {
        item.value.resize(std::max<size_t>(item.value.size(), 1));
        item.value[0] = static_cast<uint8_t>(*value);
    }
    return {};
}

template <typename Fields> void countTree(const Fields& fields, size_t& items, size_t& bytes)
{
    for (const FieldNode& node : fields) {
        ++items;
        bytes += static_cast<size_t>(std::max(node.item.valueLen, 0));
        countTree(node.children, items, bytes);
    }
}

} // namespace

ItemInfo describeItem(const FrameCatalog& catalog, const FrameItemDef& item, const TextLookup& tr)
{
    ItemInfo info;
    info.type = item.valueType;
    info.valueLen = item.valueLen;
    // readOnly mirrors the two refusals in setText.
    info.readOnly = item.fixed || item.isCalculated();
    info.isTemplate = item.isTemplate;
    if (const RestraintDef* r = catalog.restraintFor(item)) {
        info.hasRestraint = true;
        info.min = r->min;
        info.max = r->max;
        info.options = r->options;
        for (const RestraintOption& o : r->options)
            info.optionTexts << optionText(o, tr);
    }
    info.defaultText = valueText(item, catalog, tr);
    if (item.valueType == VT_REPEAT_CNT) {
        // The group bounds come from the reference as 0-based positions, without clamping.
        info.groupFirst = item.ref.hasRange ? item.ref.first : item.ref.single;
        info.groupLast = item.ref.hasRange ? item.ref.last : item.ref.single;
    }
    return info;
}

FrameEditor::FrameEditor(const FrameCatalog& catalog, const FrameDef& frame)
    : m_catalog(catalog)
    , m_frame(frame)
{
    // In the generator, repetition items come from the definition, so the count and cursor
    // arguments are ignored.
    const RepetitionItem fromDefinition
        = [this](const FrameItemDef&, size_t&, int p) { return itemFromDefinition(m_frame, p); };
    TreeResult tree = buildFieldTree(m_frame, fromDefinition);
    // The tree's fields and error are taken as they are, without looking at ok.
    m_fields = std::move(tree.fields);
    m_buildError = tree.error;
    regenerate();
}

const FieldNode* FrameEditor::node(const Path& path) const
{
    // Each index steps into the children of the node found so far. An empty path or an
    // out-of-range index gives null.
    const std::vector<FieldNode>* list = &m_fields;
    const FieldNode* found = nullptr;
    for (int index : path) {
        if (index < 0 || static_cast<size_t>(index) >= list->size())
            return nullptr;
        found = &(*list)[static_cast<size_t>(index)];
        list = &found->children;
    }
    return found;
}

FieldNode* FrameEditor::mutableNode(const Path& path)
{
    return const_cast<FieldNode*>(node(path));
}

QString FrameEditor::text(const Path& path, const TextLookup& tr) const
{
    const FieldNode* n = node(path);
    return n ? valueText(n->item, m_catalog, tr) : QString();
}

SetResult FrameEditor::setText(const Path& path, const QString& text, const TextLookup& tr)
{
    FieldNode* n = mutableNode(path);
    if (!n)
        return { Error::NoSuchField, QStringLiteral("no such field") };
    if (n->item.fixed)
        return failure(Error::ReadOnly, n->item, QStringLiteral("the value is fixed"));
    if (n->item.isCalculated())
        return failure(Error::ReadOnly, n->item, QStringLiteral("the value is calculated"));
    // The copy is there so that an item a reader has partly changed before failing can be put back
    // whole.
    const FrameItemDef before = n->item;
    SetResult result = readInto(*n, text, tr);
    if (!result.ok())
        n->item = before;
    else
        regenerate();
    return result;
}

SetResult FrameEditor::readInto(FieldNode& node, const QString& text, const TextLookup& tr)
{
    FrameItemDef& item = node.item;
    switch (item.valueType) {
    case VT_STRING: return readString(item, text);
    case VT_INPUT_DATA: return readPayload(item, text);
    case VT_HEX_RANGE: return readRange(item, text, m_catalog.restraintFor(item));
    case VT_OPTIONS: return readOption(item, text, m_catalog.restraintFor(item), tr);
    case VT_REPEAT_CNT: return setCount(node, text);
    default: return readHex(item, text);
    }
}

SetResult FrameEditor::setCount(FieldNode& node, const QString& text)
{
    std::vector<uint8_t> bytes;
    SetResult r = readExactHex(node.item, text, bytes);
    if (!r.ok())
        return r;
    // The work is done on a copy, and the node is swapped in only after every check passes.
    FieldNode changed = node;
    changed.item.value = bytes;
    const uint32_t count = changed.item.number();
    if (count > kMaxRepeatCount)
        return failure(Error::TooLarge, node.item, QStringLiteral("at most %1 repetitions").arg(kMaxRepeatCount));
    // Repetitions already there keep their values; new ones start from the definition.
    const size_t size = static_cast<size_t>(repetitionSize(m_frame, node.item));
    // kept is the smaller of the new count and the old count. With 3 items per repetition, going
    // from 2 to 5 keeps 6 children and adds 3 repetitions, 15 children in all; going from 2 to 1
    // cuts the children to 3 and adds none.
    const uint32_t kept = std::min(count, node.item.number());
    changed.children.resize(std::min(changed.children.size(), kept * size));
    FieldNode extra = changed;
    // extra carries as its count only the number of new repetitions, which expandRepeat fills from
    // the definition.
    extra.item.setNumber(count - kept);
    QString error;
    const RepetitionItem fromDefinition
        = [this](const FrameItemDef&, size_t&, int p) { return itemFromDefinition(m_frame, p); };
    if (!expandRepeat(m_frame, extra, fromDefinition, &error))
        return failure(Error::TooLarge, node.item, error);
    std::move(extra.children.begin(), extra.children.end(), std::back_inserter(changed.children));
    std::swap(node, changed);
    // The limits are checked over the whole tree with the change in place; the second swap puts
    // the old node back.
    if (!withinLimits()) {
        std::swap(node, changed);
        return failure(Error::TooLarge, node.item, QStringLiteral("the frame would grow past its limits"));
    }
    return {};
}

void FrameEditor::resetCalculated(std::vector<FieldNode>& fields) const
{
    for (FieldNode& node : fields) {
        if (node.item.isCalculated())
            node.item.value = m_frame.items[static_cast<size_t>(node.position)].value;
        resetCalculated(node.children);
    }
}

std::optional<FrameEditor::Path> FrameEditor::findField(const QString& spec, const TextLookup& tr) const
{
    // Each segment is a name, or "#n" for the n-th field, with an optional "[k]" that chooses
    // repetition k of a count. An example spec is "Count[2].Value". A "[k]" on the last segment
    // makes the spec fail.
    static const QRegularExpression kSegment(QStringLiteral("^(.*?)(?:\\[(\\d+)\\])?$"));
    Path path;
    const std::vector<FieldNode>* list = &m_fields;
    size_t from = 0;
    size_t to = m_fields.size();
    const QStringList segments = spec.split(QLatin1Char('.'));
    for (qsizetype s = 0; s < segments.size(); ++s) {
        const QRegularExpressionMatch m = kSegment.match(segments[s].trimmed());
        const QString base = m.captured(1).trimmed();
        std::optional<size_t> index = findInRange(*list, from, to, base, tr);
        if (!index)
            return std::nullopt;
        path.push_back(static_cast<int>(*index));
        const FieldNode& found = (*list)[*index];
        if (s + 1 == segments.size())
            return m.captured(2).isEmpty() ? std::optional<Path>(path) : std::nullopt;
        list = &found.children;
        from = 0;
        to = list->size();
        if (!m.captured(2).isEmpty()) { // one repetition of the group
            const size_t size = static_cast<size_t>(repetitionSize(m_frame, found.item));
            const size_t k = m.captured(2).toULongLong();
            // Repetitions are 1-based slices of the children: with 3 items per repetition, k = 2
            // searches children 3 to 5.
            if (k == 0 || k * size > list->size())
                return std::nullopt;
            from = (k - 1) * size;
            to = k * size;
        }
    }
    return std::nullopt;
}

std::optional<size_t> FrameEditor::findInRange(
    const std::vector<FieldNode>& list, size_t from, size_t to, const QString& name, const TextLookup& tr)
{
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const size_t n = name.mid(1).toULongLong(&ok);
        // "#n" is 1-based within the range: in a range starting at 3, "#2" gives 4.
        if (ok && n >= 1 && from + n <= to)
            return from + n - 1;
        return std::nullopt;
    }
    for (size_t i = from; i < to; ++i)
        if (list[i].item.name == name || displayName(list[i].item.name, tr).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

bool FrameEditor::withinLimits() const
{
    size_t items = 0;
    size_t bytes = 0;
    countTree(m_fields, items, bytes);
    // The limits apply to the whole expanded tree, not to one group.
    return items <= kMaxExpandedItems && bytes <= kMaxFrameBytes;
}

void FrameEditor::regenerate()
{
    resetCalculated(m_fields); // a sum sees the definition's value of a later length field
    calculateFields(flatten(m_fields));
    // Calculation needs the mutable flatten; serialisation reads through the const one.
    m_bytes = serialise(flatten(std::as_const(m_fields)));
}

QString FrameEditor::hexText() const
{
    return FormatHexBytes(m_bytes);
}

QString FrameEditor::byteCountText() const
{
    return QStringLiteral("%1 bytes").arg(m_bytes.size());
}

} // namespace frames
