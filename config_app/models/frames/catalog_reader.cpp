// Reading "DataFrames.xml": the element tree and the attribute rules of the
// catalogue file.
#include "frame_catalog.h"

#include "foundation/hex_bytes.h"

#include <QStringList>

#include <pugixml.hpp>

namespace frames {

namespace {

// A missing attribute reads as an empty string.
QString attr(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

QString keyword(const pugi::xml_node& node, const char* name)
{
    // Keywords compare without regard to case or surrounding spaces: " True " reads as "true".
    return attr(node, name).trimmed().toLower();
}

bool flag(const pugi::xml_node& node, const char* name)
{
    // Anything else, including a missing attribute, is false.
    return keyword(node, name) == QLatin1String("true");
}

struct Keyword {
    const char* word;
    int value;
};

// A linear search in which the first matching entry wins; an empty or unknown word gives
// `otherwise`.
int lookup(const QString& word, std::initializer_list<Keyword> table, int otherwise)
{
    for (const Keyword& k : table)
        if (word == QLatin1String(k.word))
            return k.value;
    return otherwise;
}

uint32_t protocolBits(const QString& text)
{
    uint32_t bits = 0;
    // An unknown token adds 0, so "lora, bogus" gives just PROTO_LORA and a list of unknown tokens
    // gives 0.
    for (const QString& token : text.split(QLatin1Char(',')))
        bits |= static_cast<uint32_t>(lookup(token.trimmed().toLower(),
            { { "qormesh", PROTO_QORMESH }, { "swiftbee", PROTO_SWIFTBEE }, { "dozebee", PROTO_DOZEBEE },
                { "qornet", PROTO_QORNET }, { "lora", PROTO_LORA }, { "zigbee_all", PROTO_ZIGBEE_ALL },
                { "all", PROTO_ALL } },
            0));
    return bits;
}

ItemValueType valueType(const QString& word)
{
    // An unknown word becomes VT_UNKNOWN; it does not fail here.
    return static_cast<ItemValueType>(lookup(word,
        { { "string", VT_STRING }, { "hex", VT_HEX }, { "calc_len", VT_CALC_LEN }, { "calc_crc", VT_CALC_CRC },
            { "input_data", VT_INPUT_DATA }, { "hex_range", VT_HEX_RANGE }, { "options", VT_OPTIONS },
            { "repeat_cnt", VT_REPEAT_CNT } },
        VT_UNKNOWN));
}

// Hex byte text into the buffer; a bad token ends the reading and the bytes read
// before it stay.
void readHexInto(const QString& text, std::vector<uint8_t>& buffer)
{
    size_t stored = 0;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const HexParseResult one = ParseHexBytes(token, 1);
        // The size check comes first, so extra tokens stop at the buffer's end: with valueLen 2,
        // "01 02 03" keeps 01 02. A token that is not one byte stops the reading too: "01 zz 03"
        // stores only 01.
        if (stored >= buffer.size() || !one.ok)
            return;
        buffer[stored++] = one.bytes[0];
    }
}

void readValue(const QString& text, FrameItemDef& item)
{
    if (item.valueLen < 0 || item.valueLen > kMaxItemLen)
        return; // refused when the frame is checked
    if (item.valueType == VT_STRING) {
        const QByteArray bytes = text.toUtf8();
        // The buffer holds at least valueLen bytes and always one more than the UTF-8 text, so the
        // text is followed by a zero byte. For example, valueLen 4 with "ab" gives a b 0 0, and
        // valueLen 2 with "abc" gives a b c 0, which is longer than valueLen.
        item.value.assign(std::max<size_t>(std::max(item.valueLen, 0), bytes.size() + 1), 0);
        std::copy(bytes.begin(), bytes.end(), item.value.begin());
        return;
    }
    // A zero-length item other than a string keeps an empty value, whatever its text.
    if (item.valueLen == 0)
        return;
    // Filled with zeros first, so bytes the text does not supply stay zero.
    item.value.assign(static_cast<size_t>(item.valueLen), 0);
    readHexInto(text, item.value);
}

FrameItemDef readItem(const pugi::xml_node& node)
{
    FrameItemDef item;
    item.name = attr(node, "name");
    item.valueType = valueType(keyword(node, "valueType"));
    item.fixed = flag(node, "fixed");
    item.valueLen = leadingNumber(attr(node, "valueLen"));
    item.setReference(attr(node, "reference"));
    item.minLen = leadingNumber(attr(node, "minLen"));
    item.maxLen = leadingNumber(attr(node, "maxLen"));
    item.isTemplate = flag(node, "template");
    // Read last because it depends on the value type and length read above.
    readValue(attr(node, "value"), item);
    return item;
}

FrameDef readFrame(const pugi::xml_node& node)
{
    FrameDef frame;
    frame.name = attr(node, "name");
    frame.protocols = protocolBits(attr(node, "protocol"));
    // An unknown type gives FT_NONE, and an unknown addrMode gives ADDR_NONE.
    frame.type = static_cast<FrameType>(lookup(keyword(node, "type"),
        { { "forever", FT_FOREVER }, { "temporary", FT_TEMPORARY }, { "special", FT_SPECIAL } }, FT_NONE));
    frame.addrMode = static_cast<AddrMode>(
        lookup(keyword(node, "addrMode"), { { "short", ADDR_SHORT }, { "long", ADDR_LONG } }, ADDR_NONE));
    frame.response = flag(node, "response");
    // Items keep document order, and their positions in this vector are the indices used by
    // repeat-count references in the frame builder.
    for (pugi::xml_node item : node.children("Item"))
        frame.items.push_back(readItem(item));
    return frame;
}

RestraintDef readRestraint(const pugi::xml_node& node)
{
    RestraintDef r;
    r.name = attr(node, "name");
    r.min = leadingNumber(attr(node, "min"));
    r.max = leadingNumber(attr(node, "max"));
    for (pugi::xml_node option : node.child("options").children("option"))
        r.options.push_back({ leadingNumber(attr(option, "value")), attr(option, "desc") });
    return r;
}

// The file's text: up to the first zero byte, each invalid UTF-8 sequence read as '?'.
QByteArray cleanText(const QByteArray& raw)
{
    // Everything after the first zero byte is ignored.
    const qsizetype nul = raw.indexOf('\0');
    QString text = QString::fromUtf8(nul < 0 ? raw : raw.left(nul));
    // A literal U+FFFD in the file also becomes '?', because after decoding it cannot be told
    // apart from an invalid sequence.
    text.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
    return text.toUtf8();
}

} // namespace

// Starts from an empty catalogue, so a parse failure leaves no frames from an earlier load.
FrameCatalog::LoadResult FrameCatalog::loadText(const QByteArray& xml)
{
    *this = FrameCatalog();
    const QByteArray text = cleanText(xml);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed
        = doc.load_buffer(text.constData(), static_cast<size_t>(text.size()), pugi::parse_default, pugi::encoding_utf8);
    // The offset counts bytes in the cleaned text, which can differ from the raw file where
    // invalid sequences were replaced.
    if (!parsed)
        return { false,
            QStringLiteral("not well-formed XML at offset %1: %2")
                .arg(parsed.offset)
                .arg(QString::fromUtf8(parsed.description())) };

    // A missing element gives a null node with no children, so a missing Root or Frames element
    // leaves both lists empty and lets parsing continue.
    const pugi::xml_node root = doc.child("Root");
    std::vector<RestraintDef> restraints;
    for (pugi::xml_node node : root.child("Restraint").children("Item"))
        restraints.push_back(readRestraint(node));
    const pugi::xml_node framesNode = root.child("Frames");
    std::vector<FrameDef> frameList;
    for (pugi::xml_node node : framesNode.children("Frame"))
        frameList.push_back(readFrame(node));

    // adopt runs even without a Frames element, so its own error is reported first; the missing
    // element is reported only when adopt accepted the empty list.
    LoadResult result = adopt(std::move(frameList), std::move(restraints));
    if (result.ok && !framesNode)
        return { false, root ? QStringLiteral("no \"Frames\" element") : QStringLiteral("no \"Root\" element") };
    return result;
}

} // namespace frames
