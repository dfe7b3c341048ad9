/*
 * Bluetooth CAN FD gateway built on the JSON configuration device with the Bluetooth lead byte and
 * the 60 MHz baud tables. ExecCmd adds command 7, whose reply timeout comes from data2 and whose
 * first reply byte goes to arg1, and command 8, which uses a fixed timeout; all other commands
 * fall through to the base class.
 */
#include "canfd/BRIXABLUE.h"

#include "api/ResultCode.h"
#include "canfd/FamilyMaps.h"

namespace lansetup {

BRIXABLUE::BRIXABLUE(uint8_t typeCode)
    : JsonConfigDevice(typeCode, kBluetoothLeadByte, brixablueMap(), CanClock::Mhz60, "BRIXABLUE::ResolveExtraProperty")
{
}

// A null text fails before anything is sent. With needsData set, an empty reply is
// kResponseFailed, and a null firstByte only skips the copy.
bool BRIXABLUE::masterCommand(
    uint8_t command, const char* text, int timeoutMs, bool needsData, int* firstByte, const char* owner)
{
    if (!text)
        return fail(kBadParameter);
    JsonPackage reply;
    if (!singleCommand(command, 0, text, &reply, timeoutMs, owner))
        return false;
    if (!needsData)
        return true;
    if (reply.data.empty())
        return fail(kResponseFailed);
    if (firstByte)
        *firstByte = reply.data[0];
    return true;
}

bool BRIXABLUE::ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3)
{
    clearStop();
    const char* text = static_cast<const char*>(data);
    switch (command) {
    case 7:
        return masterCommand(7, text, replyTimeout(reinterpret_cast<intptr_t>(data2)), true,
            reinterpret_cast<int*>(arg1), "BRIXABLUE::ConnectBlueMaster");
    case 8: return masterCommand(8, text, kDisconnectTimeoutMs, false, nullptr, "BRIXABLUE::DisconnectBlueMaster");
    default: return JsonConfigDevice::ExecCmd(command, data, data2, arg1, arg2, arg3);
    }
}

} // namespace lansetup
