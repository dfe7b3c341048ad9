/*
 * Turns catalogue data into display strings: frame titles, generator entries, option entries,
 * protocol lists and item values. Each name goes through displayName, which sends ASCII names to
 * the caller's TextLookup and shows any other name as written. Titles and entries are built from
 * the same parts: the name, a response mark that is empty for non-response frames, and then the
 * protocol list and type, or the frame code. valueText chooses its form from the item's value
 * type. documentTexts wraps a config document's GetText in a lookup that keeps a reference to the
 * document.
 */
#include "frame_texts.h"

#include "foundation/config_document.h"
#include "foundation/hex_bytes.h"

#include <QStringList>

#include <algorithm>

namespace frames {

namespace {

struct ProtocolName {
    uint32_t bit;
    const char* name;
};
// The order of this table is the order of names in protocolNames' output, whatever order the bits
// are in.
constexpr ProtocolName kProtocolNames[] = {
    { PROTO_QORMESH, "QorMesh" },
    { PROTO_SWIFTBEE, "SwiftBee" },
    { PROTO_DOZEBEE, "DozeBee" },
    { PROTO_QORNET, "QorNet" },
    { PROTO_LORA, "LoRa" },
};

bool isAscii(const QString& text)
{
    // Any UTF-16 unit at or above 0x80 makes the name non-ASCII. An empty string counts as ASCII,
    // so it still goes to the lookup.
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString responseMark(const FrameDef& frame, const TextLookup& tr)
{
    // Non-response frames get an empty mark, so the title's name runs straight into the protocol
    // bracket.
    return frame.response ? displayName(QStringLiteral("frm_response"), tr) : QString();
}

QString typeText(FrameType type, const TextLookup& tr)
{
    static const char* const kKeys[] = { "unknown", "frm_forever", "frm_temporary", "frm_special" };
    // A type outside FT_NONE..FT_SPECIAL is read as FT_NONE before it indexes the key array.
    const int t = type >= FT_NONE && type <= FT_SPECIAL ? type : FT_NONE;
    return displayName(QString::fromLatin1(kKeys[t]), tr);
}

} // namespace

QString displayName(const QString& name, const TextLookup& tr)
{
    // A null lookup or a name with any non-ASCII character is returned unchanged, without calling
    // the lookup.
    if (!tr || !isAscii(name))
        return name;
    return tr(name);
}

QString itemDescription(const QString& name, const TextLookup& tr)
{
    // For example, the name "baud" is looked up as "baud_desc".
    return displayName(name + QStringLiteral("_desc"), tr);
}

QString protocolNames(uint32_t protocols)
{
    QStringList names;
    for (const ProtocolName& p : kProtocolNames)
        if (protocols & p.bit)
            names << QString::fromLatin1(p.name);
    // For example, the QorMesh and LoRa bits give "QorMesh,LoRa". No known bits give an empty
    // string.
    return names.join(QLatin1Char(','));
}

QString frameTitle(const FrameDef& frame, const TextLookup& tr)
{
    // The name and the response mark sit side by side with no space between them.
    return QStringLiteral("%1%2 [%3] [%4]")
        .arg(displayName(frame.name, tr), responseMark(frame, tr), protocolNames(frame.protocols),
            typeText(frame.type, tr));
}

QString generatorEntry(const FrameDef& frame, const TextLookup& tr)
{
    // For example, frame code 5 gives " - 05" after "0x", that is " - 0x05".
    return displayName(frame.name, tr) + responseMark(frame, tr) + QString::asprintf(" - 0x%02X", frameCode(frame));
}

QString optionText(const RestraintOption& option, const TextLookup& tr)
{
    // The value is cast to unsigned because %02X expects an unsigned int.
    return QString::asprintf("%02X : ", static_cast<unsigned>(option.value)) + displayName(option.desc, tr);
}

QString valueText(const FrameItemDef& item, const FrameCatalog& catalog, const TextLookup& tr)
{
    const std::vector<uint8_t> bytes = item.frameBytes();
    if (item.valueType == VT_STRING) {
        // The text ends at the first NUL byte, or at the end of the buffer if there is none.
        const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
        return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin());
    }
    // The option entry is used only when the first byte matches an option. An empty value, a
    // missing restraint or an unmatched byte falls through to the hex text.
    if (item.valueType == VT_OPTIONS && !bytes.empty()) {
        if (const RestraintDef* r = catalog.restraintFor(item))
            for (const RestraintOption& option : r->options)
                if (option.value == bytes[0])
                    return optionText(option, tr);
    }
    return FormatHexBytes(bytes);
}

TextLookup documentTexts(const CConfigDocument& texts)
{
    // The lambda captures the document by reference. It converts each key with toStdString before
    // it calls GetText.
    return [&texts](const QString& key) { return texts.GetText(key.toStdString()); };
}

} // namespace frames
