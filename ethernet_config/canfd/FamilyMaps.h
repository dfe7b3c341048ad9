#pragma once

#include "json/JsonDocument.h"

namespace lansetup {

// The property maps of the CAN FD families, built once from their tables.
const PropertyMap& brixafdnMap();
const PropertyMap& brixafdn400vMap();
const PropertyMap& brixawifiMap();
const PropertyMap& brixablueMap();

} // namespace lansetup
