#pragma once

#include "device_config.h"

#include <cstdint>
#include <map>
#include <vector>

namespace gatewaysim {

using PageMap = std::map<uint8_t, std::vector<uint8_t>>;

// The pages a device starts with: family defaults, then the identity from the
// scenario, then the scenario's patches. Empty for JSON-protocol families.
PageMap initialPages(const DeviceConfig& device);

// The text of a fixed-length text field (up to the first NUL).
std::string pageText(const std::vector<uint8_t>& page, size_t offset, size_t length);

} // namespace gatewaysim
