/*
 * Decides whether a byte buffer starts with a given frame by walking the definition's items in
 * order from a read position. Fixed items must equal their defined bytes. Variable items take
 * their defined length unless an earlier length field recorded another one in m_lengths. A repeat
 * count skips its group's length times the count. probeFrame only reports the state, while
 * matchFrame repeats the walk recording spans and rebuilds the items with the received bytes into
 * a field tree. matchAt tries the catalogue's candidates for the first byte and runs both steps
 * for each accepted one.
 */
#include "frame_matcher.h"

#include <algorithm>
#include <climits>

namespace frames {

namespace {

// Reads len bytes as a big-endian number, keeping only the low 32 bits; bytes 01 02 give 0x0102 =
// 258.
uint32_t bigEndian(const uint8_t* p, uint64_t len)
{
    uint32_t n = 0;
    for (uint64_t k = 0; k < len; ++k)
        n = (n << 8) | p[k];
    return n;
}

// Lengths set by length fields during one match (few per frame).
class Lengths {
public:
    // An existing entry for the position is overwritten, so a later length field for the same item
    // replaces the earlier value.
    void set(int position, uint64_t len)
    {
        for (auto& [p, l] : m_entries)
            if (p == position) {
                l = len;
                return;
            }
        m_entries.emplace_back(position, len);
    }
    const uint64_t* find(int position) const
    {
        for (const auto& [p, l] : m_entries)
            if (p == position)
                return &l;
        return nullptr;
    }

private:
    std::vector<std::pair<int, uint64_t>> m_entries;
};

// Where a matched item's bytes lie in the input.
struct Span {
    bool set = false;
    uint64_t offset = 0;
    uint64_t len = 0;
    uint64_t repeatOffset = 0;
    uint64_t repeatLen = 0;
};

class Matcher {
public:
    Matcher(const FrameDef& def, const uint8_t* data, size_t size, std::vector<Span>* out)
        : m_def(def)
        , m_data(data)
        , m_size(size)
        , m_out(out)
    {
    }

    // Stops at the first item that fails or needs more bytes; template items take no bytes;
    // consumed is written only on a full match.
    MatchState run(size_t* consumed)
    {
        for (size_t i = 0; i < m_def.items.size(); ++i) {
            const FrameItemDef& item = m_def.items[i];
            if (item.isTemplate)
                continue;
            const MatchState state = item.fixed ? fixedItem(item) : variableItem(static_cast<int>(i));
            if (state != MatchState::Match)
                return state;
        }
        if (consumed)
            *consumed = static_cast<size_t>(m_pos);
        return MatchState::Match;
    }

private:
    uint64_t remaining() const { return m_size - m_pos; }

    // Only the bytes present are compared: a mismatch among them is NoMatch even when the input is
    // short, and a correct but short prefix is NeedMore.
    MatchState fixedItem(const FrameItemDef& item)
    {
        const uint64_t len = static_cast<uint64_t>(std::max(item.valueLen, 0));
        const uint64_t present = std::min(len, remaining());
        for (uint64_t k = 0; k < present; ++k)
            if (m_data[m_pos + k] != item.byteAt(k))
                return MatchState::NoMatch;
        if (present < len)
            return MatchState::NeedMore;
        m_pos += len;
        return MatchState::Match;
    }

    // Current length of the item at a position: set by a length field, or defined.
    uint64_t currentLength(int p) const
    {
        if (const uint64_t* l = m_applied.find(p))
            return *l;
        return static_cast<uint64_t>(std::max(m_def.items[p].valueLen, 0));
    }

    MatchState variableItem(int i)
    {
        const FrameItemDef& item = m_def.items[i];
        uint64_t len = static_cast<uint64_t>(std::max(item.valueLen, 0));
        if (const uint64_t* l = m_lengths.find(i)) {
            len = *l;
            m_applied.set(i, len);
        }
        if (len > remaining())
            return MatchState::NeedMore;
        // Lengths above INT32_MAX are refused because matchFrame stores them in the int32_t
        // valueLen.
        if (len > uint64_t(INT32_MAX))
            return MatchState::NoMatch;
        const uint8_t* bytes = m_data + m_pos;
        if (m_out) {
            (*m_out)[static_cast<size_t>(i)].set = true;
            (*m_out)[static_cast<size_t>(i)].offset = m_pos;
            (*m_out)[static_cast<size_t>(i)].len = len;
        }
        // The field's bytes give the referenced item's length, e.g. 00 05 makes it 5 bytes;
        // references outside the item list are dropped.
        if (item.valueType == VT_CALC_LEN) {
            const int r = item.ref.single;
            if (r >= 0 && r < static_cast<int>(m_def.items.size()))
                m_lengths.set(r, bigEndian(bytes, len));
        } else if (item.valueType == VT_REPEAT_CNT) {
            m_pos += len;
            return repeatGroup(item, bigEndian(bytes, len), i);
        }
        m_pos += len;
        return MatchState::Match;
    }

    MatchState repeatGroup(const FrameItemDef& item, uint32_t count, int i)
    {
        if (count == 0)
            return MatchState::Match;
        if (count > kMaxRepeatCount)
            return MatchState::NoMatch;
        // The group is the reference's range, or its single position; positions are clamped to the
        // item list.
        const int first = item.ref.hasRange ? item.ref.first : item.ref.single;
        const int last = item.ref.hasRange ? item.ref.last : item.ref.single;
        uint64_t group = 0;
        for (int p = std::max(first, 0); p <= std::min(last, static_cast<int>(m_def.items.size()) - 1); ++p)
            group += currentLength(p);
        // The division test avoids overflowing group * count: with a group of 4 bytes and 10 bytes
        // left, a count of 3 needs 12 and waits for more. A zero-length group takes no bytes
        // whatever the count.
        if (group > 0 && count > remaining() / group)
            return MatchState::NeedMore;
        const uint64_t total = group * count;
        if (total > uint64_t(INT32_MAX))
            return MatchState::NoMatch;
        if (m_out) {
            (*m_out)[static_cast<size_t>(i)].repeatOffset = m_pos;
            (*m_out)[static_cast<size_t>(i)].repeatLen = total;
        }
        m_pos += total;
        return MatchState::Match;
    }

    const FrameDef& m_def;
    const uint8_t* m_data;
    uint64_t m_size;
    std::vector<Span>* m_out;
    uint64_t m_pos = 0;
    Lengths m_lengths; // set by length fields, by definition position
    Lengths m_applied; // lengths already given to items
};

} // namespace

MatchState probeFrame(const FrameDef& def, const uint8_t* data, size_t size, size_t* consumed)
{
    return Matcher(def, data, size, nullptr).run(consumed);
}

bool matchFrame(const FrameDef& def, const uint8_t* data, size_t size, FrameMatch& out)
{
    // One span per definition item by position; items never reached keep set false and so keep
    // their definition values.
    std::vector<Span> spans(def.items.size());
    if (Matcher(def, data, size, &spans).run(&out.consumed) != MatchState::Match)
        return false;
    // Items as received: the definition's, with the bytes found for them.
    const auto received = [&](int p) {
        FrameItemDef item = def.items[static_cast<size_t>(p)];
        const Span& span = spans[static_cast<size_t>(p)];
        if (span.set) {
            item.value.assign(data + span.offset, data + span.offset + span.len);
            item.valueLen = static_cast<int32_t>(span.len);
            item.repeatData.assign(data + span.repeatOffset, data + span.repeatOffset + span.repeatLen);
            item.repeatLen = static_cast<int32_t>(span.repeatLen);
        }
        return item;
    };
    // A repetition's items take consecutive slices of the count's bytes.
    const RepetitionItem slice = [&](const FrameItemDef& count, size_t& cursor, int p) {
        FrameItemDef item = received(p);
        const size_t len = static_cast<size_t>(std::max(item.valueLen, 0));
        item.value.assign(len, 0);
        for (size_t k = 0; k < len && cursor + k < count.repeatData.size(); ++k)
            item.value[k] = count.repeatData[cursor + k];
        cursor += len;
        return item;
    };
    // If building the tree fails, the whole match is reported as failed even though the bytes
    // matched.
    TreeResult tree = buildFieldTree(def, received, slice);
    out.fields = std::move(tree.fields);
    return tree.ok;
}

bool MatchFilter::accepts(const FrameDef& frame) const
{
    if (direction == Commands && frame.response)
        return false;
    if (direction == Responses && !frame.response)
        return false;
    return protocols == 0 || (frame.protocols & protocols) != 0;
}

std::vector<FrameMatch> matchAt(
    const FrameCatalog& catalog, const uint8_t* data, size_t size, const MatchFilter& filter, bool* needMore)
{
    std::vector<FrameMatch> results;
    if (needMore)
        *needMore = false;
    if (size == 0)
        return results;
    // Only definitions listed for the first byte are tried. needMore is set when any accepted
    // candidate could still grow into a match, even if others already matched.
    for (int f : catalog.candidatesFor(data[0])) {
        const FrameDef& def = catalog.frames()[static_cast<size_t>(f)];
        if (!filter.accepts(def))
            continue;
        const MatchState state = probeFrame(def, data, size);
        if (state == MatchState::NeedMore && needMore)
            *needMore = true;
        if (state != MatchState::Match)
            continue;
        FrameMatch match;
        match.frameIndex = f;
        if (matchFrame(def, data, size, match))
            results.push_back(std::move(match));
    }
    return results;
}

} // namespace frames
