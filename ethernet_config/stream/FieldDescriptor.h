#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lansetup {

// How a field's bytes become a property text and back.
enum class FieldKind : uint8_t {
    UInt8 = 1, // decimal
    UInt16 = 2, // big-endian, decimal
    Int32 = 3, // big-endian, decimal of the signed value
    Float = 4, // IEEE single, little-endian, "%g"
    Text = 5, // bytes up to the first NUL
    HexBytes = 6, // "%02X" per byte, blank separated
    Ipv4 = 7, // "%d.%d.%d.%d"
    Mac = 8, // "%02X:%02X:%02X:%02X:%02X:%02X"
};

struct FieldDescriptor {
    std::string name;
    uint8_t page;
    size_t offset;
    size_t length;
    FieldKind kind;
};

// One row of a page table.
struct FieldRow {
    const char* name;
    size_t offset;
    size_t length;
    FieldKind kind;
};

// Where every named field of a family's pages lies, and how long each page is.
// Immutable once built and shared by every device with the same layout.
struct PageLayout {
    std::vector<FieldDescriptor> fields;
    std::map<uint8_t, size_t> pageLengths;

    void addPage(uint8_t page, size_t length) { pageLengths[page] = length; }
    void addField(std::string name, uint8_t page, size_t offset, size_t length, FieldKind kind)
    {
        fields.push_back({ std::move(name), page, offset, length, kind });
    }
    template <size_t N> void addRows(uint8_t page, const FieldRow (&rows)[N])
    {
        for (const auto& row : rows)
            addField(row.name, page, row.offset, row.length, row.kind);
    }
};

// Longest text a decoded field may give.
constexpr size_t kMaxFieldText = 1024;

// Renders the field found at `field` (its length bytes are readable).
std::string decodeField(FieldKind kind, const uint8_t* field, size_t length);

// Writes `text` into the field's bytes as its kind says. Hex tokens stop at the
// first bad token; unparsed address parts are 0.
void encodeField(FieldKind kind, const std::string& text, uint8_t* field, size_t length);

// Six MAC bytes from "AA:BB:..." (unparsed parts 0).
void parseMac(const std::string& text, uint8_t* mac);

} // namespace lansetup
