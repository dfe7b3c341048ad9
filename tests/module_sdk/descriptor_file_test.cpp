// Descriptor files: the locale and include chain, the walk of elements, and the
// files we ship.
#include "api/CDevManager.h"
#include "api/LastError.h"
#include "platform/program_dir.h"
#include "property/CPropertyFactory.h"
#include "property/DescriptorTree.h"
#include "property/PropertyIds.h"
#include "xml_fixture.h"

#include <gtest/gtest.h>

using namespace radiocore;

namespace {
// A minimal basic section with one property carrying a value and a meta type, so
// FindDescriptor("Channel") succeeds only when the file loaded.
const char* kBody = "<basic><Channel><value>11</value><meta><type>uint8</type></meta></Channel></basic>";

// Wraps the body in a config root with the given attribute text, which may be empty.
std::string configWith(const std::string& attributes)
{
    return "<config " + attributes + ">" + kBody + "</config>";
}
} // namespace

// Every case rewrites main.xml with another locale; en.xml includes sub/more.xml, whose include
// "last.xml" resolves to sub/last.xml beside it, so includes are relative to the including file. A
// missing or unparsable file fails the load, while a loop, including one back to main.xml, is cut
// and the load succeeds.
TEST(DescriptorChain, LocaleAndIncludeFilesMustLoad)
{
    struct Case {
        const char* name;
        std::string locale; // the main file's locale attribute
        bool ok;
    };
    XmlFixtureDir dir;
    dir.write("en.xml", "<lang include=\"sub/more.xml\"/>");
    dir.write("sub/more.xml", "<lang include=\"last.xml\"/>");
    dir.write("sub/last.xml", "<lang/>");
    dir.write("broken.xml", "<lang include=\"missing.xml\"/>");
    dir.write("garbage.xml", "<lang><unclosed></lang>");
    dir.write("loop-a.xml", "<lang include=\"loop-b.xml\"/>");
    dir.write("loop-b.xml", "<lang include=\"loop-a.xml\"/>");
    const Case cases[] = {
        { "no locale", "", true },
        { "relative chain", "en.xml", true },
        { "absolute path", dir.path() + "/en.xml", true },
        { "missing locale", "nowhere.xml", false },
        { "missing include", "broken.xml", false },
        { "unparsable locale", "garbage.xml", false },
        { "looping chain is cut", "loop-a.xml", true },
        { "chain back to the main file is cut", "main.xml", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No locale means no attribute at all, not an empty one.
        std::string attr = c.locale.empty() ? "" : "locale=\"" + c.locale + "\"";
        // A fresh factory per case, so a previous load cannot leave a descriptor behind.
        CPropertyFactory factory;
        EXPECT_EQ(factory.LoadDescriptors(dir.write("main.xml", configWith(attr))), c.ok);
        // An unusable file leaves nothing to convert with.
        EXPECT_EQ(factory.FindDescriptor("Channel") != nullptr, c.ok);
    }
}

// Counting config as one level, both accepted cases put the innermost element at the same depth: 2
// + (kMaxDepth - 2) plain, 3 + (kMaxDepth - 3) under Channel; one plain level more is refused, as
// are 20000 levels.
TEST(DescriptorChain, DeeplyNestedFilesAreRefusedNotFollowed)
{
    // Nested elements under a property element and under plain elements: up to
    // the depth limit they load; a file of thousands of levels (tens of KB) is
    // refused at once, without exhausting the stack or memory.
    auto nested = [](size_t levels, bool underProperty) {
        std::string open, close;
        for (size_t i = 0; i < levels; ++i) {
            open += underProperty ? "<c case=\"1\">" : "<a>";
            close += underProperty ? "</c>" : "</a>";
        }
        std::string inner = open + close;
        if (underProperty)
            inner = "<Channel><value>11</value><meta><type>uint8</type></meta>" + inner + "</Channel>";
        return "<config><basic><Channel><value>11</value><meta><type>uint8</type></meta></Channel>" + inner
            + "</basic></config>";
    };
    const struct {
        size_t levels;
        bool underProperty;
        bool ok;
    } cases[] = {
        { DescriptorTree::kMaxDepth - 2, false, true },
        { DescriptorTree::kMaxDepth - 3, true, true },
        { DescriptorTree::kMaxDepth - 1, false, false },
        { 20000, false, false },
        { 20000, true, false },
    };
    XmlFixtureDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.underProperty ? " under a property" : ""));
        CPropertyFactory factory;
        // deep.xml is overwritten for each case, and the write returns the path handed to the
        // load.
        EXPECT_EQ(factory.LoadDescriptors(dir.write("deep.xml", nested(c.levels, c.underProperty))), c.ok);
        EXPECT_EQ(factory.FindDescriptor("Channel") != nullptr, c.ok);
        if (!c.ok) {
            // A refusal must name the nesting in its error text, which is printed if the check
            // fails.
            EXPECT_NE(factory.descriptorError().find("nested"), std::string::npos) << factory.descriptorError();
        }
    }
}

// Over an empty folder, the manager names each missing file exactly once on stderr and sets
// QVWL_ERR_XML_PARSE, and device 1 ends with no properties.
TEST(DescriptorChain, AnUnusableFileIsSaidWhenTheDevicesAreMade)
{
    // A data folder without descriptor files: said once per file when the
    // registry makes its devices, not first as a failed read much later.
    XmlFixtureDir empty;
    // Cleared first, so the later check proves the manager set the error.
    setLastError(0);
    testing::internal::CaptureStderr();
    {
        // The scope destroys the manager before the capture ends, so anything said during
        // destruction is counted too.
        CDevManager manager(empty.path());
        EXPECT_EQ(manager.find(1)->PropertyCount(), 0);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lastError(), QVWL_ERR_XML_PARSE);
    for (const char* file : { "ZigBeeCfg.xml", "LoRaCfg.xml" }) {
        size_t first = said.find(file);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(file, first + 1), std::string::npos) << "said more than once: " << said;
    }
}

// The third argument is a second folder to look in; the files shipped there fill both simulated
// devices when the program folder is empty.
TEST(DescriptorChain, AFileNotBesideTheProgramIsTakenFromTheLibraryFolder)
{
    XmlFixtureDir program;
    const std::string library = platform::programDirectory(); // holds the files we ship
    const int simulatedZigbee = 11, simulatedLora = 12;
    {
        CDevManager manager(program.path(), nullptr, library);
        EXPECT_GT(manager.find(simulatedZigbee)->PropertyCount(), 0);
        EXPECT_GT(manager.find(simulatedLora)->PropertyCount(), 0);
    }
    // One beside the program comes first, even a broken one: it is not passed over.
    std::string broken = program.write("ZigBeeCfg.xml", "this is not xml");
    testing::internal::CaptureStderr();
    CDevManager manager(program.path(), nullptr, library);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.find(simulatedZigbee)->PropertyCount(), 0);
    EXPECT_NE(said.find(broken), std::string::npos) << said;
    EXPECT_GT(manager.find(simulatedLora)->PropertyCount(), 0);
}

// Each broken main file, absent, not XML, wrong root or without basic, fails the load with a
// non-empty error, and decoding a channel then fails for lack of descriptors.
TEST(DescriptorChain, BrokenMainFilesLeaveTheTreeEmpty)
{
    XmlFixtureDir dir;
    const std::pair<const char*, const char*> cases[] = {
        { "missing.xml", nullptr },
        { "notxml.xml", "this is not xml" },
        { "wrongroot.xml", "<settings><basic/></settings>" },
        { "nobasic.xml", "<config><other/></config>" },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // A null text means the file is never written, so the path points at nothing.
        std::string path = text ? dir.write(name, text) : dir.path() + "/" + name;
        CPropertyFactory factory;
        EXPECT_FALSE(factory.LoadDescriptors(path));
        EXPECT_FALSE(factory.descriptorError().empty());
        PropertyItem item;
        const uint8_t raw[1] = { 11 };
        EXPECT_FALSE(factory.DecodeValue(item, kPropChannel, raw));
    }
}

// Within one property the last value text and the later meta win, and only the variant element
// becomes a child, not the ignored one; deeper elements are still found by full path, while
// findProperty sees only named elements directly under basic that carry a meta.
TEST(DescriptorTreeWalk, ItemsPathsAndCaseChildren)
{
    XmlFixtureDir dir;
    DescriptorTree tree;
    ASSERT_TRUE(tree.load(dir.write("walk.xml", R"(<config>
      <basic>
        <Channel unit="x">
          <value>first</value><value>last</value>
          <meta><type>uint8</type><desc>one</desc></meta>
          <meta><type>uint16</type><desc>two</desc><visible>false</visible></meta>
          <variant case="lora"><value>v</value><inner><deep/></inner></variant>
          <ignored/>
        </Channel>
        <group><PanId><value/><meta><type>uint16</type></meta></PanId></group>
        <MyAddr><value/></MyAddr>
      </basic>
    </config>)")));
    const DescriptorItem* channel = tree.findItem("/config/basic/Channel");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->text, "last");
    EXPECT_EQ(channel->attributes.at("unit"), "x");
    ASSERT_TRUE(channel->descriptor);
    EXPECT_EQ(channel->descriptor->type, "uint16"); // the later meta wins
    EXPECT_FALSE(channel->descriptor->visible);
    ASSERT_EQ(channel->children.size(), 1u);
    EXPECT_EQ(channel->children[0].path, "/config/basic/Channel/variant");
    EXPECT_NE(tree.findItem("/config/basic/Channel/variant/inner/deep"), nullptr);
    // Properties are looked up only directly under <basic>.
    EXPECT_NE(tree.findItem("/config/basic/group/PanId"), nullptr);
    EXPECT_EQ(tree.findProperty("PanId"), nullptr);
    // An element with a value but no meta is found, without a descriptor.
    EXPECT_NE(tree.findItem("/config/basic/MyAddr"), nullptr);
    EXPECT_EQ(tree.findProperty("MyAddr"), nullptr);
}

// Every listed id must have a descriptor with a description and decode from a buffer starting with
// 1; option types must turn each caption back into its own value, other types need only encode.
TEST(ShippedDescriptors, EveryPropertyOfEachFamilyDecodesAndEncodes)
{
    struct File {
        const char* name;
        std::vector<int> ids;
    };
    std::vector<int> zigbee;
    for (int id = 0; id <= 41; ++id)
        zigbee.push_back(id);
    const File files[] = {
        { "ZigBeeCfg.xml", zigbee },
        { "LoRaCfg.xml",
            { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 19, 20, 21, 29, 31, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                51, 52, 53 } },
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        CPropertyFactory factory;
        ASSERT_TRUE(factory.LoadDescriptors(platform::joinPath(platform::programDirectory(), f.name)))
            << factory.descriptorError();
        for (int id : f.ids) {
            SCOPED_TRACE(propertyName(id));
            const Descriptor* d = factory.FindDescriptor(propertyName(id));
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(d->desc.empty());
            // Sixteen bytes give every decoder enough input; only the first byte is nonzero.
            uint8_t raw[16] = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
            PropertyItem item;
            ASSERT_TRUE(factory.DecodeValue(item, id, raw));
            if (d->type == "options.uint8" || d->type == "options.uint16") {
                EXPECT_GT(item.optionCount, 0);
                // Every option caption converts back to its own value.
                for (int i = 0; i < item.optionCount; ++i) {
                    std::snprintf(item.value, sizeof(item.value), "%s", item.options[i].text);
                    // Pre-filled with 0xEE, so a byte the encoder never wrote shows up as a wrong
                    // value.
                    uint8_t back[2] = { 0xEE, 0xEE };
                    ASSERT_TRUE(
                        factory.EncodeValue(item, std::span<uint8_t>(back, d->type == "options.uint8" ? 1 : 2)));
                    // Two-byte options are read low byte first: bytes 0x34 then 0x12 give 0x1234.
                    int value = d->type == "options.uint8" ? back[0] : back[0] | back[1] << 8;
                    EXPECT_EQ(value, item.options[i].value) << item.options[i].text;
                }
            } else {
                uint8_t back[16] = {};
                // Values of non-option types only have to encode without failure; the bytes
                // produced are not compared.
                EXPECT_TRUE(factory.EncodeValue(item, back));
            }
        }
    }
}
