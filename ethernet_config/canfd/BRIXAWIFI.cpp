/*
 * Wi-Fi CAN FD gateway on the 40 MHz tables. ExecCmd maps commands 100 to 102 onto device commands
 * 7 and 8, using whether data is null as an on/off switch.
 */
#include "canfd/BRIXAWIFI.h"

#include "api/ResultCode.h"
#include "canfd/FamilyMaps.h"

#include <cstring>

namespace lansetup {

static_assert(sizeof(BRIXAWIFI::kProductionTestText) == 30, "29 characters and the NUL");

BRIXAWIFI::BRIXAWIFI(uint8_t typeCode)
    : JsonConfigDevice(typeCode, kLeadByte, brixawifiMap(), CanClock::Mhz40, "BRIXAWIFI::ResolveExtraProperty")
{
}

bool BRIXAWIFI::ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3)
{
    clearStop();
    bool on = data != nullptr;
    switch (command) {
    // On sends sub 1, off sends sub 2.
    case 100: return singleCommand(7, on ? 1 : 2, nullptr);
    // Here on is sub 0 and off is sub 1.
    case 101: return singleCommand(8, on ? 0 : 1, kProductionTestText);
    case 102: {
        JsonPackage reply;
        // Here data carries the reply timeout, not a switch; an empty reply is a parse error.
        if (!singleCommand(7, 0, nullptr, &reply, replyTimeout(reinterpret_cast<intptr_t>(data))))
            return false;
        if (reply.data.empty())
            return fail(kParseError);
        if (data2)
            *static_cast<int*>(data2) = reply.data[0];
        return true;
    }
    default: return JsonConfigDevice::ExecCmd(command, data, data2, arg1, arg2, arg3);
    }
}

} // namespace lansetup
