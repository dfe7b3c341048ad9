// Bytes from the network: both search-reply forms, the page replies of every stream
// family and the converters' AT replies, plus property texts written into pages.
#include "device/DeviceFactory.h"
#include "stream/AtSession.h"
#include "stream/FieldDescriptor.h"
#include "stream/StreamConfigDevice.h"
#include "transport/SearchReply.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::unique_ptr<lansetup::StreamConfigDevice>>& families()
{
    static std::vector<std::unique_ptr<lansetup::StreamConfigDevice>> devices = [] {
        std::vector<std::unique_ptr<lansetup::StreamConfigDevice>> list;
        for (int code : { 160, 144, 128, 136, 37, 34 }) {
            auto device = lansetup::CreateDevice(code);
            list.emplace_back(static_cast<lansetup::StreamConfigDevice*>(device.release()));
        }
        return list;
    }();
    return devices;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lansetup::SearchInfo info;
    lansetup::parseStreamSearchReply(data, size, info);
    lansetup::parseJsonSearchReply(data, size, 0x55, info);
    lansetup::parseJsonSearchReply(data, size, 0xAA, info);

    uint8_t page = size > 14 ? data[14] : 0;
    for (auto& device : families())
        device->decodeReadReply(page, data, size);

    // AT replies are logged with their secrets masked.
    std::string text(reinterpret_cast<const char*>(data), size);
    lansetup::AtSession::maskedCommand(text);

    // Property texts of every kind, written into a scratch field.
    uint8_t field[64] = {};
    for (int kind = 1; kind <= 8; ++kind) {
        auto fieldKind = static_cast<lansetup::FieldKind>(kind);
        lansetup::encodeField(fieldKind, text, field, sizeof(field));
        lansetup::decodeField(fieldKind, field, sizeof(field));
    }
    return 0;
}
