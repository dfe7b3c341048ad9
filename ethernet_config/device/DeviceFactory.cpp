/*
 * Builds the device object for a type code from a fixed table of codes and maker functions.
 * CreateDevice keeps only the low byte of the code, scans the table in order and constructs the
 * first class whose code matches, handing it that byte. PLX_310_RL serves two codes and is told
 * which one through its constructor. An unknown code yields null.
 */
#include "device/DeviceFactory.h"

#include "canfd/BRIXABLUE.h"
#include "canfd/BRIXAFDN.h"
#include "canfd/BRIXAWIFI.h"
#include "device/CloudConfigDevice.h"
#include "stream/BRIXA_N_C_V.h"
#include "stream/PLX_310_RA.h"
#include "stream/PLX_310_RL.h"

namespace lansetup {

namespace {

using Maker = std::unique_ptr<Device> (*)(uint8_t);

template <typename T> std::unique_ptr<Device> make(uint8_t code)
{
    return std::make_unique<T>(code);
}

const struct {
    uint8_t code;
    Maker make;
} kClasses[] = {
    { NX_TYPE_PLX_310_RL, make<PLX_310_RL> },
    { NX_TYPE_BEEGW_410D_V, make<PLX_310_RL> },
    { NX_TYPE_PLX_310_RA, make<PLX_310_RA> },
    { NX_TYPE_BRIXAFDN, make<BRIXAFDN> },
    { NX_TYPE_BRIXAWIFI, make<BRIXAWIFI> },
    { NX_TYPE_BRIXAFDN_400V, make<BRIXAFDN_400V> },
    { NX_TYPE_BRIXABLUE, make<BRIXABLUE> },
    { NX_TYPE_BRIXA_4C_V, make<BRIXA_4C_V> },
    { NX_TYPE_BRIXA_8C_V, make<BRIXA_8C_V> },
    { NX_TYPE_BRIXA_2C_V, make<BRIXA_2C_V> },
    { NX_TYPE_BRIXA_C_V, make<BRIXA_C_V> },
    { NX_TYPE_CLOUD, make<CloudConfigDevice> },
};

} // namespace

std::unique_ptr<Device> CreateDevice(int typeCode)
{
    // Only the low byte counts, so 290 (0x122) becomes 34 (0x22) and makes a PLX_310_RL, as 34
    // itself would.
    uint8_t code = static_cast<uint8_t>(typeCode & 0xFF);
    for (const auto& entry : kClasses)
        if (entry.code == code)
            return entry.make(code);
    return nullptr;
}

} // namespace lansetup
