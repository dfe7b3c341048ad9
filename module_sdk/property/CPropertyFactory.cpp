/*
 * Converts module settings between raw bytes and PropertyItem records, guided by a descriptor
 * found by the property's name. LoadDescriptors must succeed first; otherwise FindDescriptor
 * yields null and every decode and encode fails. DecodeValue picks a text form and kind from the
 * descriptor's type and format, and EncodeValue reverses it, refusing numbers that do not fit the
 * field. DecodeAndStore and EncodeStored join these conversions to the stored records, which
 * PropertyById reaches by id and PropertyAt by position.
 */
#include "property/CPropertyFactory.h"

#include "property/PropertyIds.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace radiocore {

namespace {

// memcpy reads in host byte order without needing aligned data; each caller first checks that raw
// holds sizeof(T) bytes.
template <typename T> T readHost(std::span<const uint8_t> raw)
{
    T value;
    std::memcpy(&value, raw.data(), sizeof(T));
    return value;
}

template <typename T> void writeHost(std::span<uint8_t> raw, T value)
{
    std::memcpy(raw.data(), &value, sizeof(T));
}

// The pos + 3 < size test leaves room for a separator, two digits and the terminator, so a short
// field is cut at a whole byte. Example: bytes 01 to 08 with ':' give 01:02:03:04:05:06:07:08.
void formatBytes(char* out, size_t size, std::span<const uint8_t> raw, char separator)
{
    size_t pos = 0;
    for (size_t i = 0; i < 8 && pos + 3 < size; ++i) {
        if (i > 0)
            out[pos++] = separator;
        pos += static_cast<size_t>(std::snprintf(out + pos, size - pos, "%02x", raw[i]));
    }
}

// Eight hexadecimal numbers separated by `separator`.
bool parseBytes(const char* text, char separator, uint8_t out[8])
{
    // Each field must be at most FF and the first seven must each be followed by the separator.
    // After the eighth, only spaces may follow. So "aa:bb:cc:dd:ee:ff:00:11" parses, and text with
    // seven fields fails.
    const char* p = text;
    for (int i = 0; i < 8; ++i) {
        char* end = nullptr;
        errno = 0;
        unsigned long v = std::strtoul(p, &end, 16);
        if (end == p || errno != 0 || v > 0xFF)
            return false;
        out[i] = static_cast<uint8_t>(v);
        p = end;
        if (i < 7) {
            if (*p != separator)
                return false;
            ++p;
        }
    }
    while (*p == ' ')
        ++p;
    return *p == '\0';
}

// A number as the descriptors read it: hexadecimal (with or without "0x") or
// decimal; text that is not a number counts as 0.
long long parseNumberText(const char* text, bool hex)
{
    // Only leading spaces are skipped. With hex, "0x1f" and "1f" both give 31. Parsing stops at
    // the first non-digit, so decimal "12ab" gives 12.
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (hex && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, hex ? 16 : 10);
    return end == p ? 0 : v;
}

// Values that do not fit the field are refused rather than silently wrapped.
bool fitsBytes(long long value, size_t bytes)
{
    // The range runs from the signed minimum to the unsigned maximum. For 1 byte, -128 to 255
    // pass, and a negative value is stored as its two's-complement byte. Callers pass 1, 2 or 4.
    long long low = -(1LL << (bytes * 8 - 1));
    long long high = (1LL << (bytes * 8)) - 1;
    return value >= low && value <= high;
}

const Descriptor::Option* optionByCaption(const Descriptor& d, const char* caption)
{
    for (const auto& o : d.options)
        if (o.desc == caption)
            return &o;
    return nullptr;
}

// Copies at most QVWL_MAX_OPTIONS options but matches the number against every option by its
// decimal text. Number 3 matches the value text "3" but not "03". With no match, the value text is
// left as it was, which is empty after DecodeValue's memset.
void decodeOptions(PropertyItem& item, const Descriptor& d, long number)
{
    char valueText[32];
    std::snprintf(valueText, sizeof(valueText), "%ld", number);
    size_t count = std::min<size_t>(d.options.size(), QVWL_MAX_OPTIONS);
    for (size_t i = 0; i < count; ++i) {
        copyText(item.options[i].text, sizeof(item.options[i].text), d.options[i].desc);
        item.options[i].value = static_cast<int32_t>(std::strtol(d.options[i].value.c_str(), nullptr, 10));
    }
    item.optionCount = static_cast<int32_t>(count);
    for (const auto& o : d.options) {
        if (o.value == valueText) {
            copyText(item.value, sizeof(item.value), o.desc);
            break;
        }
    }
    item.kind = QVWL_KIND_OPTION;
}

// Fills value and kind; false when the bytes are too few for the type.
bool decodeByType(PropertyItem& item, const Descriptor& d, std::span<const uint8_t> raw)
{
    const std::string& t = d.type;
    const std::string& f = d.format;
    auto need = [&](size_t n) { return raw.size() >= n; };
    if (t == "string") {
        if (f == "mac" || f == "id") {
            if (!need(8))
                return false;
            formatBytes(item.value, sizeof(item.value), raw, f == "mac" ? ':' : '-');
            item.kind = f == "mac" ? QVWL_KIND_MAC : QVWL_KIND_TEXT;
        } else if (f == "ver") {
            if (!need(2))
                return false;
            // Two bytes, minor first: bytes 05 01 show as V1.05.
            std::snprintf(item.value, sizeof(item.value), "V%x.%02x", raw[1], raw[0]);
        } else {
            // Plain text ends at the first zero byte or at the end of raw, and is cut to fit the
            // value field.
            size_t len = 0;
            while (len < raw.size() && raw[len] != 0)
                ++len;
            copyText(item.value, sizeof(item.value), std::string_view(reinterpret_cast<const char*>(raw.data()), len));
        }
    } else if (t == "uint8") {
        if (!need(1))
            return false;
        bool hex = f == "hex";
        std::snprintf(item.value, sizeof(item.value), hex ? "0x%x" : "%d", raw[0]);
        item.kind = hex ? QVWL_KIND_HEX : QVWL_KIND_DECIMAL;
    } else if (t == "uint16") {
        if (!need(2))
            return false;
        bool hex = f == "hex";
        std::snprintf(item.value, sizeof(item.value), hex ? "0x%04x" : "%d", readHost<uint16_t>(raw));
        item.kind = hex ? QVWL_KIND_HEX : QVWL_KIND_DECIMAL;
    } else if (t == "uint32") {
        if (!need(4))
            return false;
        // Unsigned, as the type says: a signed text would show large values as
        // negative numbers, which editors bounded at 0 then turn into 0.
        std::snprintf(item.value, sizeof(item.value), "%" PRIu32, readHost<uint32_t>(raw));
        item.kind = QVWL_KIND_DECIMAL;
    } else if (t == "options.uint8") {
        if (!need(1))
            return false;
        decodeOptions(item, d, raw[0]);
    } else if (t == "options.uint16") {
        if (!need(2))
            return false;
        decodeOptions(item, d, readHost<uint16_t>(raw));
    }
    // An unknown type still succeeds, leaving value empty and kind 0 (text) from the caller's
    // zeroing.
    return true;
}

bool encodeNumber(const Descriptor& d, const char* text, std::span<uint8_t> raw, size_t bytes)
{
    if (raw.size() < bytes)
        return false;
    // Hex text is honoured only for fields under 4 bytes; a uint32 always parses as decimal, as
    // decodeByType shows it. Example: uint16 hex "0x1234" gives 4660, written in host byte order.
    long long v = parseNumberText(text, d.format == "hex" && bytes < 4);
    if (!fitsBytes(v, bytes))
        return false;
    if (bytes == 1)
        raw[0] = static_cast<uint8_t>(v);
    else if (bytes == 2)
        writeHost(raw, static_cast<uint16_t>(v));
    else
        writeHost(raw, static_cast<uint32_t>(v));
    return true;
}

bool encodeOption(const Descriptor& d, const char* caption, std::span<uint8_t> raw, size_t bytes)
{
    if (raw.size() < bytes)
        return false;
    const Descriptor::Option* o = optionByCaption(d, caption);
    if (!o)
        return true; // an unknown caption leaves the bytes as they are
    // The option's value text is decimal. For a 1-byte field, 200 passes and 300 fails fitsBytes.
    long long v = parseNumberText(o->value.c_str(), false);
    if (!fitsBytes(v, bytes))
        return false;
    if (bytes == 1)
        raw[0] = static_cast<uint8_t>(v);
    else
        writeHost(raw, static_cast<uint16_t>(v));
    return true;
}

bool encodeString(const Descriptor& d, const char* text, std::span<uint8_t> raw)
{
    if (d.format == "mac" || d.format == "id") {
        uint8_t bytes[8];
        if (raw.size() < 8 || !parseBytes(text, d.format == "mac" ? ':' : '-', bytes))
            return false;
        std::memcpy(raw.data(), bytes, 8);
        return true;
    }
    if (d.format == "ver") {
        unsigned major = 0, minor = 0;
        if (raw.size() < 2 || std::sscanf(text, "V%x.%x", &major, &minor) != 2 || major > 0xFF || minor > 0xFF)
            return false;
        raw[0] = static_cast<uint8_t>(minor);
        raw[1] = static_cast<uint8_t>(major);
        return true;
    }
    // The whole field is zeroed first, so shorter text leaves zero padding, while text as long as
    // the field is stored without a terminator.
    std::fill(raw.begin(), raw.end(), 0);
    size_t len = std::min(raw.size(), strnlen(text, sizeof(PropertyItem::value)));
    std::memcpy(raw.data(), text, len);
    return true;
}

} // namespace

void copyText(char* field, size_t fieldSize, std::string_view text)
{
    // Always terminates the field, cutting text that does not fit; a zero-size field is left
    // untouched.
    if (fieldSize == 0)
        return;
    size_t len = std::min(text.size(), fieldSize - 1);
    std::memcpy(field, text.data(), len);
    field[len] = '\0';
}

bool CPropertyFactory::LoadDescriptors(const std::string& path)
{
    // A failed load drops the tree, so no earlier descriptor set survives an error, and
    // m_descriptorError holds the reason.
    m_descriptorError.clear();
    auto tree = std::make_shared<DescriptorTree>();
    if (!tree->load(path, &m_descriptorError)) {
        m_tree.reset();
        return false;
    }
    m_tree = std::move(tree);
    return true;
}

const Descriptor* CPropertyFactory::FindDescriptor(std::string_view name) const
{
    return m_tree ? m_tree->findProperty(name) : nullptr;
}

bool CPropertyFactory::DecodeValue(PropertyItem& item, int id, std::span<const uint8_t> raw) const
{
    // Zeroing first makes every field a branch does not set read as zero: kind, options, and value
    // when no option matches. A failed decode returns with the record partly filled.
    std::memset(&item, 0, sizeof(item));
    const Descriptor* d = FindDescriptor(propertyName(id));
    if (!d)
        return false;
    copyText(item.name, sizeof(item.name), propertyName(id));
    if (!decodeByType(item, *d, raw))
        return false;
    copyText(item.unit, sizeof(item.unit), d->unit);
    item.readonly = d->readonly ? 1 : 0;
    copyText(item.desc, sizeof(item.desc), d->desc);
    item.min = d->min;
    item.max = d->max;
    item.id = id;
    return true;
}

bool CPropertyFactory::EncodeValue(const PropertyItem& item, std::span<uint8_t> raw) const
{
    const Descriptor* d = FindDescriptor(propertyName(item.id));
    if (!d)
        return false;
    // The record comes from the caller: never trust its terminator.
    char value[sizeof(item.value)];
    // The copy is bounded by the field and terminated, so the encoders can treat value as a C
    // string.
    copyText(value, sizeof(value), std::string_view(item.value, strnlen(item.value, sizeof(item.value))));
    const std::string& t = d->type;
    if (t == "string")
        return encodeString(*d, value, raw);
    if (t == "uint8")
        return encodeNumber(*d, value, raw, 1);
    if (t == "uint16")
        return encodeNumber(*d, value, raw, 2);
    if (t == "uint32")
        return encodeNumber(*d, value, raw, 4);
    if (t == "options.uint8")
        return encodeOption(*d, value, raw, 1);
    if (t == "options.uint16")
        return encodeOption(*d, value, raw, 2);
    // Unlike decoding, an unknown type fails here.
    return false;
}

const PropertyItem* CPropertyFactory::PropertyAt(int index) const
{
    if (index < 0 || index >= PropertyCount())
        return nullptr;
    auto it = m_properties.begin();
    std::advance(it, index);
    return &it->second;
}

const PropertyItem* CPropertyFactory::PropertyById(int id) const
{
    auto it = m_properties.find(id);
    return it == m_properties.end() ? nullptr : &it->second;
}

bool CPropertyFactory::DecodeAndStore(int id, std::span<const uint8_t> raw)
{
    PropertyItem item;
    // On a failed decode nothing is stored, so any earlier record for this id stays.
    if (!DecodeValue(item, id, raw))
        return false;
    StoreProperty(item);
    return true;
}

bool CPropertyFactory::EncodeStored(int id, std::span<uint8_t> raw) const
{
    const PropertyItem* item = PropertyById(id);
    // Fails when no record is stored under the id or when its value cannot be encoded into raw.
    return item && EncodeValue(*item, raw);
}

} // namespace radiocore
