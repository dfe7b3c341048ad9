// Descriptor files with their locale and include chains: the input is cut at
// 0x00 bytes into a main file, a locale file and an include file, written to a
// folder of their own; the tree is read and every property converted both ways.
#include "property/CPropertyFactory.h"
#include "property/PropertyIds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& folder()
{
    static const std::string dir = [] {
        std::string tmpl = "/tmp/fuzz-descriptors-" + std::to_string(getpid()) + "-XXXXXX";
        char* made = mkdtemp(tmpl.data());
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

void writeFile(const std::string& name, std::string_view text)
{
    std::ofstream(folder() + "/" + name, std::ios::binary | std::ios::trunc).write(text.data(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace radiocore;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const char* names[3] = { "main.xml", "locale.xml", "include.xml" };
    for (int i = 0; i < 3; ++i) {
        size_t cut = input.find('\0');
        writeFile(names[i], input.substr(0, cut));
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    CPropertyFactory factory;
    if (!factory.LoadDescriptors(folder() + "/main.xml"))
        return 0;
    const uint8_t raw[16]
        = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 };
    for (int id = 0; id < kPropertyIdCount; ++id) {
        for (size_t width : { 1u, 2u, 4u, 8u, 16u }) {
            PropertyItem item;
            if (!factory.DecodeValue(item, id, std::span<const uint8_t>(raw, width)))
                continue;
            uint8_t back[16] = {};
            factory.EncodeValue(item, std::span<uint8_t>(back, width));
        }
    }
    return 0;
}
