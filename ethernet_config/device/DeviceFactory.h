#pragma once

#include "device/Device.h"

#include <memory>

namespace lansetup {

// The device for a type code (only the low 8 bits count), or none for an unknown code.
std::unique_ptr<Device> CreateDevice(int typeCode);

} // namespace lansetup
