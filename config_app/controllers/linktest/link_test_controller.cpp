/*
 * Links four hub messages to the radio core's link-test calls on the current device: temporarily
 * redirecting the destination address and restoring it, a loop-back test, and reading signal
 * strength. Each handler turns the API's result into 1 or 0 in `ok` and shows no message. The
 * event table built in the constructor routes each message to its handler.
 */
#include "controllers/linktest/link_test_controller.h"

#include <algorithm>

#include "controllers/common/device_context.h"
#include "services/radio_core/radio_core_api.h"

CLinkTestController::CLinkTestController(CDeviceContext& device)
    : m_device(device)
{
    m_events.On<MSG_TMP_SET_DEST>(&CLinkTestController::onTmpSetDest);
    m_events.On<MSG_TMP_RESTORE_DEST>(&CLinkTestController::onTmpRestoreDest);
    m_events.On<MSG_LOOPBACK_TEST>(&CLinkTestController::onLoopbackTest);
    m_events.On<MSG_GET_RSSI>(&CLinkTestController::onGetRssi);
}

void CLinkTestController::onTmpSetDest(int address, int& ok)
{
    // Only the low 16 bits of the address are sent, so 0x12345 becomes 0x2345.
    ok = m_device.Api().TmpSetDestAddr(m_device.DeviceType(), static_cast<uint16_t>(address & 0xFFFF)) ? 1 : 0;
}

void CLinkTestController::onTmpRestoreDest()
{
    m_device.Api().TmpRestoreDestAddr(m_device.DeviceType());
}

void CLinkTestController::onLoopbackTest(const LoopbackRequest& request, int& ok)
{
    // A negative length or timeout is raised to 0 before the unsigned cast, so -5 is sent as 0
    // rather than a huge value.
    ok = m_device.Api().LoopbackTest(request.bytes, static_cast<uint32_t>(std::max(request.length, 0)),
             static_cast<uint32_t>(std::max(request.timeoutMs, 0)))
        ? 1
        : 0;
}

void CLinkTestController::onGetRssi(RssiRequest& request, int& ok)
{
    // The two readings are written straight into the request's `first` and `second` fields, which
    // the caller reads back.
    ok = m_device.Api().GetDeviceRssi(m_device.Handle(), &request.first, &request.second, request.timeoutMs) ? 1 : 0;
}
