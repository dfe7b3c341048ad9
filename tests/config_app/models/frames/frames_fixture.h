#pragma once

// Small catalogues written inline, and hex helpers, for the frame model tests.
#include "frames/frame_catalog.h"

#include "foundation/hex_bytes.h"

#include "child_process.h"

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

// The shipped "DataFrames.xml" beside the test binary, loaded once.
inline const frames::FrameCatalog& shippedCatalog()
{
    static const frames::FrameCatalog catalog = [] {
        frames::FrameCatalog c;
        const auto result = c.loadFile(QString::fromStdString(testsupport::binDir() + "/DataFrames.xml"));
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        return c;
    }();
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
