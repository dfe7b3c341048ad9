#pragma once

// Small catalogues written inline, and hex helpers, for the frame model tests.
#include "frames/frame_catalog.h"

#include "foundation/hex_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace framestest {

// A catalogue whose <Frames> and <Restraint> hold the given elements.
inline frames::FrameCatalog catalogOf(const std::string& framesXml, const std::string& restraintsXml = {})
{
    frames::FrameCatalog catalog;
    const std::string xml
        = "<Root><Frames>" + framesXml + "</Frames><Restraint>" + restraintsXml + "</Restraint></Root>";
    const auto result = catalog.loadText(QByteArray::fromStdString(xml));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    return catalog;
}

inline std::vector<uint8_t> bytes(const char* hex)
{
    HexParseResult parsed = ParseHexBytes(QString::fromLatin1(hex), 1 << 20);
    EXPECT_TRUE(parsed.ok) << hex;
    return parsed.bytes;
}

inline std::string hex(const std::vector<uint8_t>& data)
{
    return FormatHexBytes(data).toStdString();
}

} // namespace framestest
