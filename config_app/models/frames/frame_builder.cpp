/*
 * Turns a frame definition into bytes in three passes. TreeWalker expands repeat-count items into
 * a tree of FieldNodes, calculateFields fills the length and sum items over the flattened tree,
 * and serialise joins the valueLen bytes of each item. Repeated items come from a RepetitionItem
 * callback, which receives the count item, a cursor shared across that group's repetitions, and
 * the definition position. buildFrame's callback just copies the definitions. Expansion fails past
 * the limits on nesting depth, repeat count, total items and total bytes.
 */
#include "frame_builder.h"

#include <algorithm>

namespace frames {

namespace {

// A single position or a first..last range, clamped to the item table: a range of 2..9 in a 5-item
// frame gives 2..4. A negative last gives first > last, which callers treat as empty.
std::pair<int, int> groupRange(const FrameItemDef& count, int itemCount)
{
    int first = count.ref.hasRange ? count.ref.first : count.ref.single;
    int last = count.ref.hasRange ? count.ref.last : count.ref.single;
    return { std::max(first, 0), std::min(last, itemCount - 1) };
}

// Builds the expanded items of one frame within the limits.
class TreeWalker {
public:
    TreeWalker(const FrameDef& frame, const RepetitionItem& repetitionItem)
        : m_frame(frame)
        , m_repetitionItem(repetitionItem)
    {
    }

    bool walk(int from, int to, const std::function<FrameItemDef(int)>& itemAt, int depth, std::vector<FieldNode>& out)
    {
        for (int i = from; i <= to;) {
            FieldNode node { i, itemAt(i), {} };
            // Counted before expansion, so the count item itself and each repeated copy both count
            // toward the limits.
            if (!count(node.item))
                return false;
            int next = i + 1;
            // After a count item the walk resumes past its group, so the group's items are not
            // also emitted at this level. For example, with a count at 1 over 2..4 in a 6-item
            // frame, the walk visits 0, then 1 with its repeated children, then 5.
            if (node.item.valueType == VT_REPEAT_CNT) {
                if (!expand(node, depth + 1))
                    return false;
                const int last = node.item.ref.hasRange ? node.item.ref.last : node.item.ref.single;
                next = std::max(i, last) + 1; // a group before its count must not send the walk back
            }
            out.push_back(std::move(node));
            i = next;
        }
        return true;
    }

    bool expand(FieldNode& node, int depth)
    {
        node.children.clear();
        if (depth > kMaxRepeatDepth)
            return fail(QStringLiteral("repeat groups nested deeper than %1").arg(kMaxRepeatDepth));
        const uint32_t repetitions = node.item.number();
        if (repetitions > kMaxRepeatCount)
            return fail(QStringLiteral("repeat count %1 is above %2").arg(repetitions).arg(kMaxRepeatCount));
        auto [first, last] = groupRange(node.item, static_cast<int>(m_frame.items.size()));
        // An empty or out-of-range group leaves the count with no children.
        if (first > last)
            return true;
        size_t cursor = 0;
        const FrameItemDef countItem = node.item;
        // The cursor is captured by reference and starts at 0 for each expansion, so the callback
        // sees its progress across all repetitions of this group.
        const auto itemAt = [&](int p) { return m_repetitionItem(countItem, cursor, p); };
        // Each repetition walks the same definition range again: a count of 3 over a 2-item group
        // gives 6 children, and nested counts go one level deeper.
        for (uint32_t k = 0; k < repetitions; ++k)
            if (!walk(first, last, itemAt, depth, node.children))
                return false;
        return true;
    }

    const QString& error() const { return m_error; }

private:
    bool count(const FrameItemDef& item)
    {
        // A negative valueLen adds no bytes; both limits apply to the running totals across the
        // whole walk.
        m_bytes += static_cast<size_t>(std::max(item.valueLen, 0));
        if (++m_items > kMaxExpandedItems)
            return fail(QStringLiteral("the frame expands to more than %1 items").arg(kMaxExpandedItems));
        if (m_bytes > kMaxFrameBytes)
            return fail(QStringLiteral("the frame expands to more than %1 bytes").arg(kMaxFrameBytes));
        return true;
    }
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    const FrameDef& m_frame;
    const RepetitionItem& m_repetitionItem;
    size_t m_items = 0;
    size_t m_bytes = 0;
    QString m_error;
};

template <typename Node, typename Item> void flattenInto(Node& fields, std::vector<Item*>& out)
{
    for (auto& node : fields) {
        out.push_back(&node.item);
        flattenInto(node.children, out);
    }
}

} // namespace

// There is no bounds check: positions come from walk ranges, which groupRange clamps to the item
// table.
FrameItemDef itemFromDefinition(const FrameDef& frame, int position)
{
    return frame.items[static_cast<size_t>(position)];
}

TreeResult buildFieldTree(const FrameDef& frame, const RepetitionItem& repetitionItem)
{
    return buildFieldTree(
        frame, [&frame](int p) { return itemFromDefinition(frame, p); }, repetitionItem);
}

TreeResult buildFieldTree(
    const FrameDef& frame, const std::function<FrameItemDef(int)>& topItem, const RepetitionItem& repetitionItem)
{
    TreeResult result;
    TreeWalker walker(frame, repetitionItem);
    // An empty frame gives a range of 0..-1, so the walk does nothing and succeeds.
    result.ok = walker.walk(0, static_cast<int>(frame.items.size()) - 1, topItem, 0, result.fields);
    result.error = walker.error();
    return result;
}

bool expandRepeat(const FrameDef& frame, FieldNode& countNode, const RepetitionItem& repetitionItem, QString* error)
{
    // Limits count from this group down; the caller keeps the whole frame within them.
    TreeWalker walker(frame, repetitionItem);
    // Depth 1 is the depth of a top-level count; the children are cleared first, so calling this
    // again replaces an earlier expansion.
    const bool ok = walker.expand(countNode, 1);
    if (!ok && error)
        *error = walker.error();
    return ok;
}

int repetitionSize(const FrameDef& frame, const FrameItemDef& count)
{
    auto [first, last] = groupRange(count, static_cast<int>(frame.items.size()));
    int size = 0;
    // Counts the entries of one repetition, with a nested count and its group counted as one. For
    // example, a group 2..6 holding a count at 3 over 4..5 gives entries 2, 3 and 6, so the size
    // is 3.
    for (int i = first; i <= last; ++size) {
        const FrameItemDef& item = frame.items[static_cast<size_t>(i)];
        const int groupLast = item.ref.hasRange ? item.ref.last : item.ref.single;
        i = item.valueType == VT_REPEAT_CNT ? std::max(i, groupLast) + 1 : i + 1;
    }
    return size;
}

std::vector<FrameItemDef*> flatten(std::vector<FieldNode>& fields)
{
    std::vector<FrameItemDef*> out;
    flattenInto(fields, out);
    return out;
}

std::vector<const FrameItemDef*> flatten(const std::vector<FieldNode>& fields)
{
    std::vector<const FrameItemDef*> out;
    flattenInto(fields, out);
    return out;
}

void calculateFields(const std::vector<FrameItemDef*>& sequence)
{
    const int n = static_cast<int>(sequence.size());
    // Items are filled in sequence order, so a sum over a length item sees its computed value only
    // when that length item comes earlier.
    for (FrameItemDef* item : sequence) {
        if (item->valueType == VT_CALC_LEN) {
            const int r = item->ref.single;
            // References index the flattened sequence, not the definition; an out-of-range
            // reference leaves the item unchanged.
            if (r >= 0 && r < n)
                item->setNumber(static_cast<uint32_t>(sequence[r]->valueLen));
        } else if (item->valueType == VT_CALC_CRC && item->ref.hasRange) {
            const int first = item->ref.first;
            const int last = item->ref.last;
            if (first < 0 || first > last || last >= n)
                continue;
            // A plain 32-bit byte sum that wraps on overflow: the bytes 01 02 FF sum to 258 before
            // setNumber stores the result.
            uint32_t sum = 0;
            for (int k = first; k <= last; ++k)
                for (int32_t b = 0; b < sequence[k]->valueLen; ++b)
                    sum += sequence[k]->byteAt(static_cast<size_t>(b));
            item->setNumber(sum);
        }
    }
}

std::vector<uint8_t> serialise(const std::vector<const FrameItemDef*>& sequence)
{
    std::vector<uint8_t> bytes;
    // Items are joined in sequence order, and an item with a negative valueLen adds nothing.
    for (const FrameItemDef* item : sequence)
        for (int32_t b = 0; b < item->valueLen; ++b)
            bytes.push_back(item->byteAt(static_cast<size_t>(b)));
    return bytes;
}

BuiltFrame buildFrame(const FrameDef& frame)
{
    BuiltFrame built;
    const RepetitionItem fromDefinition
        = [&frame](const FrameItemDef&, size_t&, int p) { return itemFromDefinition(frame, p); };
    TreeResult tree = buildFieldTree(frame, fromDefinition);
    if (!tree.ok) {
        built.error = tree.error;
        return built;
    }
    // Both flattens walk the same tree in the same pre-order, so the values computed through the
    // mutable pointers are the ones serialised.
    calculateFields(flatten(tree.fields));
    const std::vector<const FrameItemDef*> sequence = flatten(std::as_const(tree.fields));
    built.bytes = serialise(sequence);
    // The copies match the serialised bytes item for item, computed values included.
    for (const FrameItemDef* item : sequence)
        built.items.push_back(*item);
    built.ok = true;
    return built;
}

} // namespace frames
