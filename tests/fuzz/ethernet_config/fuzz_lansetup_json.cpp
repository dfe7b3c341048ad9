// Bytes from CAN FD gateways: JSON protocol packages (both lead bytes), the secrets
// masker that sees every frame, and documents read through each family's map,
// followed by the derived and resolved bit-timing properties.
#include "canfd/BitTiming.h"
#include "canfd/FamilyMaps.h"
#include "json/JsonDocument.h"
#include "json/JsonFrame.h"
#include "json/SecretMask.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lansetup::JsonPackage package;
    for (uint8_t lead : { 0x55, 0xAA })
        lansetup::decodeJsonFrame(data, size, lead, package);
    lansetup::JsonFrameMasker masker;
    std::vector<bool> secret(size, false);
    masker(data, size, secret);
    masker(data, size, secret);

    std::string text(reinterpret_cast<const char*>(data), size);
    lansetup::maskJsonSecrets(text);
    Json::Value root;
    std::string error;
    if (lansetup::parseJsonObject(text.data(), text.size(), root, error)) {
        // One family per input keeps the runs quick; the size picks which.
        const lansetup::PropertyMap* maps[] = { &lansetup::brixafdnMap(), &lansetup::brixafdn400vMap(),
            &lansetup::brixawifiMap(), &lansetup::brixablueMap() };
        lansetup::PropertyList properties;
        if (lansetup::readMappedValues(root, *maps[size % 4], properties, error))
            lansetup::deriveBaudProperties(properties);
    }
    // The same bytes as changes a caller could submit.
    lansetup::PropertyList changes;
    changes.set("CAN1_BAUD_CUSTOM", text);
    changes.set("CAN2_NBAUD", text);
    lansetup::resolveBaudProperties(changes, lansetup::CanClock::Mhz60, "Fuzz");
    std::vector<std::string> unknown;
    changes.set("CAN1_PSEND1_MSGDATA", text);
    changes.set("NAME", text);
    lansetup::buildSubmitDocument(lansetup::brixafdnMap(), changes, text.c_str(), unknown);
    return 0;
}
