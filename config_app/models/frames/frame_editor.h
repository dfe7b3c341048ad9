#pragma once

#include "frame_builder.h"
#include "frame_catalog.h"
#include "frame_texts.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The generator's model: one frame's items with their current values (repeat
// groups expanded), values set from texts with checks, and the frame's bytes
// recalculated after every change (lengths, sums, repetitions).

namespace frames {

// What an editor needs to know about an item.
struct ItemInfo {
    ItemValueType type = VT_UNKNOWN;
    int32_t valueLen = 0;
    bool readOnly = false; // fixed or calculated
    bool isTemplate = false;
    bool hasRestraint = false;
    int32_t min = 0; // hex_range limits (0 and 0 without a restraint)
    int32_t max = 0;
    std::vector<RestraintOption> options;
    QStringList optionTexts; // "%02X : %s"
    QString defaultText; // the definition's value as shown
    int groupFirst = -1; // repeat-count items: 0-based positions of the group
    int groupLast = -1;
};
ItemInfo describeItem(const FrameCatalog& catalog, const FrameItemDef& item, const TextLookup& tr);

class FrameEditor {
public:
    // Index among the top-level fields, then among the children of each repeat-count field.
    using Path = std::vector<int>;

    enum class Error { None, ReadOnly, BadText, WrongLength, TooLong, NotAnOption, TooLarge, NoSuchField };
    struct SetResult {
        Error error = Error::None;
        QString message; // English, naming the item
        bool ok() const { return error == Error::None; }
    };

    // Starts from the definition's values. The catalogue must outlive the editor.
    FrameEditor(const FrameCatalog& catalog, const FrameDef& frame);

    const FrameDef& frame() const { return m_frame; }
    const std::vector<FieldNode>& fields() const { return m_fields; }
    const FieldNode* node(const Path& path) const;
    // Empty when the definition's own values expand within the limits.
    const QString& buildError() const { return m_buildError; }

    QString text(const Path& path, const TextLookup& tr = {}) const;
    // Reads the text the way the item's kind wants it (hex bytes, text, payload,
    // number within its range, option, repetition count) and regenerates.
    SetResult setText(const Path& path, const QString& text, const TextLookup& tr = {});

    // "Name", "#3" (1-based top-level position) or "Count[2].Name" (a field of
    // the 2nd repetition of a count field); names are catalogue names, or
    // displayed names in any letter case.
    std::optional<Path> findField(const QString& spec, const TextLookup& tr = {}) const;

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    QString hexText() const;
    // "%d bytes"
    QString byteCountText() const;

private:
    FieldNode* mutableNode(const Path& path);
    SetResult setCount(FieldNode& node, const QString& text);
    SetResult readInto(FieldNode& node, const QString& text, const TextLookup& tr);
    bool withinLimits() const;
    void resetCalculated(std::vector<FieldNode>& fields) const;
    static std::optional<size_t> findInRange(
        const std::vector<FieldNode>& list, size_t from, size_t to, const QString& name, const TextLookup& tr);
    void regenerate();

    const FrameCatalog& m_catalog;
    FrameDef m_frame;
    std::vector<FieldNode> m_fields;
    std::vector<uint8_t> m_bytes;
    QString m_buildError;
};

} // namespace frames
