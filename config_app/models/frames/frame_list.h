#pragma once

#include "frame_catalog.h"
#include "frame_texts.h"

#include <QString>

#include <vector>

// Choosing frames from the catalogue: the generator's filters (protocol, frame
// flag, address mode, direction, text) and its numbered list entries.

namespace frames {

struct FrameListFilter {
    enum Direction { All, Send, Response };
    uint32_t protocol = 0; // a PROTO_ bit the frame must share; 0: any frame
    FrameType type = FT_NONE; // FT_NONE: any type
    AddrMode addrMode = ADDR_NONE; // frames of address mode 0 are listed for every mode; ADDR_NONE: any
    Direction direction = All;
    QString text; // trimmed and lower-cased, then looked for in the lower-cased entry
};

struct ListedFrame {
    int index = -1; // in the catalogue
    QString entry; // "%d. %s" with the generator list entry, numbered from 1
};

// The protocol bit of the connected module: device kind 1 (ZigBee) with work
// type 1 SwiftBee, 2 DozeBee, 3 QORNET or 4 QorMesh; kinds 2 (LoRa) and 3
// (TRM57x) are LoRa. 0 when nothing is connected or the work type is not known.
uint32_t protocolBitFor(int deviceKind, int workType);

std::vector<ListedFrame> listFrames(const FrameCatalog& catalog, const FrameListFilter& filter, const TextLookup& tr);

} // namespace frames
