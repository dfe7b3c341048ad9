#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The fixed-width hex field of the topology page (node address, address to
// highlight): its text is always "0x" and 2n hex digits for n bytes. These are
// its rules without the widget, so that the edit box stays thin.
class HexField {
public:
    static constexpr int kPrefixLength = 2;

    // 1 to 8 bytes; any other count gives 2.
    explicit HexField(int byteCount = 2);

    int byteCount() const { return m_bytes; }
    int maxLength() const { return kPrefixLength + 2 * m_bytes; }
    // "0x" and 2n zeros.
    QString initialText() const;

    // The text read as a hexadecimal number (an optional "0x", then digits up
    // to the first other character), kept to n bytes.
    uint64_t value(const QString& text) const;
    // The value as n bytes, most significant first.
    std::vector<uint8_t> bytes(const QString& text) const;
    // The text on leaving the field: "0x" and the value in 2n lower-case digits.
    QString normalised(const QString& text) const;

    // Whether a typed character goes in: a hex digit, while a selection exists
    // (it replaces it) or the text is shorter than maxLength().
    bool acceptsCharacter(QChar c, int textLength, bool hasSelection) const;

    // Delete, Backspace, Left and Up never act on the prefix. Given the
    // selection [start, end) (start == end: the caret), returns the selection
    // to use, and whether the key must be dropped.
    struct PrefixGuard {
        int start = 0;
        int end = 0;
        bool dropKey = false;
    };
    static PrefixGuard guardPrefix(int start, int end);
    // A caret put inside the prefix (click, focus) moves behind it.
    static int caretOutsidePrefix(int position);

private:
    int m_bytes;
};
