#pragma once

#include "frame_defs.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace frames {

// The frame catalogue read from "DataFrames.xml": frames and restraints in file
// order, read-only once loaded. A file that breaks a limit of the tools (an item
// longer than kMaxItemLen, a repeat group holding its own count, groups nested
// deeper than kMaxRepeatDepth) is refused whole, with an error naming the frame
// and the item; a missing or malformed file gives an empty catalogue and an error.
class FrameCatalog {
public:
    FrameCatalog() = default;

    struct LoadResult {
        bool ok = false;
        QString error; // empty when ok
    };

    // Replaces the content. On failure the catalogue is left empty.
    LoadResult loadFile(const QString& path);
    LoadResult loadText(const QByteArray& xml);

    const std::vector<FrameDef>& frames() const { return m_frames; }
    const std::vector<RestraintDef>& restraints() const { return m_restraints; }
    bool empty() const { return m_frames.empty(); }

    // The first restraint whose name equals the item's name exactly, or null.
    const RestraintDef* restraintFor(const FrameItemDef& item) const;
    // Index of the first frame with this name, or -1.
    int findFrame(const QString& name) const;

    // Frames worth trying at a position whose first byte is b, in catalogue
    // order: those that start with a fixed b and those that start with anything.
    const std::vector<int>& candidatesFor(uint8_t b) const { return m_candidates[b]; }

    // Where the program's catalogue lives: "DataFrames.xml" beside the executable.
    static QString defaultPath();

private:
    LoadResult adopt(std::vector<FrameDef> frames, std::vector<RestraintDef> restraints);
    void buildCandidates();

    std::vector<FrameDef> m_frames;
    std::vector<RestraintDef> m_restraints;
    std::array<std::vector<int>, 256> m_candidates;
};

// The command code of a frame: the first value byte of its item named exactly
// "FrameCode"; 0 without one.
uint8_t frameCode(const FrameDef& frame);

// Checks the limits above for one frame; empty when it is sound, otherwise the
// reason naming the item.
QString checkFrame(const FrameDef& frame);

// The program's catalogue, loaded from defaultPath() at the first call and kept
// for the life of the process (thread-safe). loadResult tells why it is empty.
const FrameCatalog& sharedFrameCatalog();
const FrameCatalog::LoadResult& sharedFrameCatalogLoadResult();

} // namespace frames
