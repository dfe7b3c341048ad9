#pragma once

#include "frame_defs.h"

#include <QString>

#include <functional>
#include <vector>

// A frame's items as the generator emits them (repeat groups expanded), the
// calculated length and sum fields, and the frame's bytes.

namespace frames {

// One item of an expanded frame. A repeat-count item holds the items of all its
// repetitions as children, in order.
struct FieldNode {
    int position = -1; // 0-based position of the defining item in the frame
    FrameItemDef item; // this occurrence's own value
    std::vector<FieldNode> children;
};

// Where the items of a repetition come from: the definition's items (generator),
// or slices of the count item's received bytes (decoded frames). `cursor` walks
// through the count item's repeatData.
using RepetitionItem = std::function<FrameItemDef(const FrameItemDef& count, size_t& cursor, int position)>;
FrameItemDef itemFromDefinition(const FrameDef& frame, int position);

struct TreeResult {
    bool ok = false;
    QString error;
    std::vector<FieldNode> fields;
};

// The top-level items of `frame` (its own values), each repeat-count item with
// count repetitions of its group; the walk continues after a group's last
// position. Fails past kMaxRepeatCount, kMaxRepeatDepth, kMaxExpandedItems or
// kMaxFrameBytes.
TreeResult buildFieldTree(const FrameDef& frame, const RepetitionItem& repetitionItem);
// The same with the top-level items from `topItem` (position → item).
TreeResult buildFieldTree(
    const FrameDef& frame, const std::function<FrameItemDef(int)>& topItem, const RepetitionItem& repetitionItem);
// Children of one repeat-count node for its current count; false with `error`
// when a limit is passed.
bool expandRepeat(const FrameDef& frame, FieldNode& countNode, const RepetitionItem& repetitionItem, QString* error);

// Items one repetition of a count item's group has at its top level (nested
// groups count as their count item).
int repetitionSize(const FrameDef& frame, const FrameItemDef& count);

// Pre-order: each node, then its children.
std::vector<FrameItemDef*> flatten(std::vector<FieldNode>& fields);
std::vector<const FrameItemDef*> flatten(const std::vector<FieldNode>& fields);

// Fills the length and sum fields in sequence order, positions being positions
// of the sequence; a field whose reference is outside keeps its bytes.
void calculateFields(const std::vector<FrameItemDef*>& sequence);

// Exactly valueLen bytes of every item, in order.
std::vector<uint8_t> serialise(const std::vector<const FrameItemDef*>& sequence);

struct BuiltFrame {
    bool ok = false;
    QString error;
    std::vector<uint8_t> bytes;
    std::vector<FrameItemDef> items; // the expanded sequence with calculated values
};
// The frame's bytes from its definition's values.
BuiltFrame buildFrame(const FrameDef& frame);

} // namespace frames
