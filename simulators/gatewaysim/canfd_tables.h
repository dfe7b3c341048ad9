#pragma once

#include <vector>

namespace gatewaysim {

// The CAN FD families' documents as tables: members, their kinds and values.

// Value kinds of the members.
enum DocKind { kInt, kText, kIntArray };

// One member, repeated over {n} (the block's items) and {m} (its sub-items).
// Values: "a|b|c" picks by item number (the last one repeats); a trailing "+"
// adds the innermost item number; "$word" takes a value of the device or of
// the channel's bit timing.
struct Row {
    const char* path;
    DocKind kind;
    const char* value;
};

struct Block {
    std::vector<Row> rows;
    int items = 1;
    int subItems = 1;
};

// Bit timing per channel: enable, clock MHz, nominal TSEG1 TSEG2 SJW BRP, data TSEG1 TSEG2 SJW BRP.
struct Timing {
    int enable, clock, nominal[4], data[4];
};

struct Override {
    const char* path;
    DocKind kind;
    const char* value;
};

struct FamilyDocument {
    int type;
    std::vector<Block> blocks;
    std::vector<Timing> timings;
    std::vector<Override> overrides;
};

const FamilyDocument* findFamilyDocument(int type);
extern const std::vector<Row> kBaseInformation;

} // namespace gatewaysim
