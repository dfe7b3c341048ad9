#pragma once

#include "frame_catalog.h"

#include <QString>

#include <functional>

class CConfigDocument;

// Display texts of the catalogue. Names made only of ASCII characters are
// language keys looked up through the caller's TextLookup (the program passes
// its GetText for the chosen language); other names are shown as written.

namespace frames {

using TextLookup = std::function<QString(const QString& key)>;
// The program's texts in the language the user chose; the document must outlive the lookup.
TextLookup documentTexts(const CConfigDocument& texts);

// The name rule: a translation for ASCII names, the name itself otherwise. A
// null lookup shows every name as it stands.
QString displayName(const QString& name, const TextLookup& tr);
// The name rule applied to name + "_desc".
QString itemDescription(const QString& name, const TextLookup& tr);
// "QorMesh,SwiftBee" for the protocol bits, in table order.
QString protocolNames(uint32_t protocols);
// "%s%s [%s] [%s]": name, response mark, protocols, type.
QString frameTitle(const FrameDef& frame, const TextLookup& tr);
// "%s%s - 0x%02X": name, response mark, frame code.
QString generatorEntry(const FrameDef& frame, const TextLookup& tr);

// "%02X : %s" for one option of a restraint.
QString optionText(const RestraintOption& option, const TextLookup& tr);

// What an item's value looks like in an editor or a decoded frame: hex text of
// valueLen bytes; the text up to its first NUL for strings; the option entry
// when the first byte is one of the restraint's options.
QString valueText(const FrameItemDef& item, const FrameCatalog& catalog, const TextLookup& tr);

} // namespace frames
