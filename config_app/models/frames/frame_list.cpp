/*
 * Filters the catalogue's frames for the generator's list and numbers the ones kept. listFrames
 * runs each frame through passes, which checks protocol bit, frame type, address mode and
 * direction. It then does a case-insensitive substring test on the frame's generator entry. A kept
 * frame carries its catalogue index and a number that counts only listed frames. protocolBitFor
 * turns a device kind and work type into the bit a filter's protocol field expects.
 */
#include "frame_list.h"

namespace frames {

namespace {

bool passes(const FrameDef& frame, const FrameListFilter& filter)
{
    if (filter.protocol != 0 && (frame.protocols & filter.protocol) == 0)
        return false;
    if (filter.type != FT_NONE && frame.type != filter.type)
        return false;
    // A frame whose own address mode is ADDR_NONE passes whatever address mode the filter asks
    // for.
    if (filter.addrMode != ADDR_NONE && frame.addrMode != ADDR_NONE && frame.addrMode != filter.addrMode)
        return false;
    if (filter.direction == FrameListFilter::Response)
        return frame.response;
    if (filter.direction == FrameListFilter::Send)
        return !frame.response;
    return true;
}

} // namespace

uint32_t protocolBitFor(int deviceKind, int workType)
{
    static constexpr uint32_t kZigBee[] = { 0, PROTO_SWIFTBEE, PROTO_DOZEBEE, PROTO_QORNET, PROTO_QORMESH };
    if (deviceKind == 2 || deviceKind == 3)
        return PROTO_LORA;
    if (deviceKind == 1 && workType >= 1 && workType <= 4)
        return kZigBee[workType];
    return 0;
}

std::vector<ListedFrame> listFrames(const FrameCatalog& catalog, const FrameListFilter& filter, const TextLookup& tr)
{
    const QString wanted = filter.text.trimmed().toLower();
    std::vector<ListedFrame> listed;
    for (size_t i = 0; i < catalog.frames().size(); ++i) {
        const FrameDef& frame = catalog.frames()[i];
        if (!passes(frame, filter))
            continue;
        const QString entry = generatorEntry(frame, tr);
        if (!wanted.isEmpty() && !entry.toLower().contains(wanted))
            continue;
        // Numbering uses listed.size() + 1, so numbers stay consecutive when catalogue frames are
        // skipped.
        listed.push_back({ static_cast<int>(i), QStringLiteral("%1. %2").arg(listed.size() + 1).arg(entry) });
    }
    return listed;
}

} // namespace frames
