#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The frame catalogue's data model: frames of the module protocols described as
// ordered items, and the restraints (ranges, option lists) that items refer to by
// name. Plain data, shared by the generator, the interpreter and the live decoder.

namespace frames {

enum ItemValueType : int {
    VT_UNKNOWN = 0, // raw bytes, handled like VT_HEX
    VT_STRING = 1, // text, NUL-padded to valueLen
    VT_HEX = 2, // raw bytes of fixed length
    VT_CALC_LEN = 3, // big-endian length of the referenced item
    VT_CALC_CRC = 4, // big-endian arithmetic sum of the referenced item range
    VT_INPUT_DATA = 5, // payload of variable length
    VT_HEX_RANGE = 6, // big-endian number limited by the restraint of the same name
    VT_OPTIONS = 7, // one byte chosen from the restraint of the same name
    VT_REPEAT_CNT = 8, // big-endian count of repetitions of the referenced item group
};

enum FrameType : int { FT_NONE = 0, FT_FOREVER = 1, FT_TEMPORARY = 2, FT_SPECIAL = 3 };
enum AddrMode : int { ADDR_NONE = 0, ADDR_SHORT = 1, ADDR_LONG = 2 };

constexpr uint32_t PROTO_QORMESH = 0x01;
constexpr uint32_t PROTO_SWIFTBEE = 0x02;
constexpr uint32_t PROTO_DOZEBEE = 0x04;
constexpr uint32_t PROTO_QORNET = 0x08;
constexpr uint32_t PROTO_LORA = 0x10;
constexpr uint32_t PROTO_ZIGBEE_ALL = 0x0F;
constexpr uint32_t PROTO_ALL = 0xFF;

// Bounds that keep any catalogue or input from making the tools allocate
// without limit or loop for ever.
constexpr int32_t kMaxItemLen = 65535; // bytes of one item, in the file and as a payload
constexpr uint32_t kMaxRepeatCount = 65535; // repetitions of one group
constexpr int kMaxRepeatDepth = 4; // repeat groups inside repeat groups
constexpr size_t kMaxExpandedItems = 65536; // items of one expanded frame
constexpr size_t kMaxFrameBytes = 1 << 20; // bytes of one expanded frame

// A reference read from its text: a single 0-based position (leading number
// minus one) and, for "a~b", an inclusive range.
struct ItemReference {
    int single = -1;
    bool hasRange = false;
    int first = -1;
    int last = -1;
};
ItemReference parseReference(const QString& text);

struct FrameItemDef {
    QString name; // "FrameCode" carries the frame's command code
    std::vector<uint8_t> value; // may hold more than valueLen bytes (texts)
    int32_t valueLen = 0; // bytes the item occupies in the frame
    std::vector<uint8_t> repeatData; // interpreted repeat-count items: all repetitions
    int32_t repeatLen = 0;
    int32_t minLen = 0; // kept from the file; nothing consults them
    int32_t maxLen = 0;
    bool fixed = false;
    ItemValueType valueType = VT_UNKNOWN;
    QString reference;
    ItemReference ref; // reference, read once
    bool isTemplate = false; // only a pattern for repetitions: decoding consumes nothing for it

    void setReference(const QString& text)
    {
        reference = text;
        ref = parseReference(text);
    }
    // Byte i of the value; bytes past the buffer count as 0.
    uint8_t byteAt(size_t i) const { return i < value.size() ? value[i] : 0; }
    // The item's bytes in the frame: exactly valueLen of them.
    std::vector<uint8_t> frameBytes() const;
    // Big-endian over valueLen bytes, kept in 32 bits.
    uint32_t number() const;
    // Writes n big-endian into the valueLen bytes (positions above the lowest four are 0).
    void setNumber(uint64_t n);
    bool isCalculated() const { return valueType == VT_CALC_LEN || valueType == VT_CALC_CRC; }
};

struct FrameDef {
    QString name;
    uint32_t protocols = 0; // PROTO_ bits
    FrameType type = FT_NONE;
    AddrMode addrMode = ADDR_NONE;
    bool response = false; // sent by the module
    std::vector<FrameItemDef> items;
};

struct RestraintOption {
    int32_t value = 0;
    QString desc;
};

struct RestraintDef {
    QString name;
    int32_t min = 0;
    int32_t max = 0;
    std::vector<RestraintOption> options;
};

// The leading-number rule of the file: blanks, a sign, digits; stops at the first
// other character; no digits give 0. Saturates at the 32-bit limits.
int32_t leadingNumber(const QString& text);

} // namespace frames
