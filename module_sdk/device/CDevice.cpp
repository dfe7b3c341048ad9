/*
 * Holds the host, handle and remote flag that every module family shares, and the answers given by
 * operations a family does not override. Its main work is running an exchange with a remote
 * module: onThisModule passes to onLocalTunedTo, which calls retuneLocal. That moves the family's
 * local module to the remote module's channel and air rate through the family's own tuneLocal. The
 * way back is recorded in a TemporaryChanges, which finish replays after the body has run.
 */
#include "device/CDevice.h"

#include "device/TemporaryChanges.h"
#include "transport/ICommunicate.h"

namespace radiocore {

CDevice::CDevice(IDeviceHost& host, int handle, bool remote)
    : m_host(host)
    , m_handle(handle)
    , m_remote(remote)
{
}

bool CDevice::retuneLocal(const RadioTuning& target, TemporaryChanges& changes)
{
    // When the family has no local device, there is nothing to tune and the call counts as a
    // success.
    CDevice* local = m_host.localDevice(deviceType());
    if (!local)
        return true;
    const RadioTuning own = local->tuning();
    // The local module already on the target gets no commands and registers no way back.
    if (own == target)
        return true;
    bool tuned = tuneLocal(target);
    // The way back is registered even when `tuned` is false, since a two-step tuning may have
    // half-applied.
    changes.add([this, own] { return tuneLocal(own); });
    return tuned;
}

int CDevice::onLocalTunedTo(const RadioTuning& target, const std::function<int()>& body, int failure)
{
    TemporaryChanges changes;
    // A failed tuning skips `body`, and the result is `failure` whatever the way back does.
    if (!retuneLocal(target, changes))
        return changes.finish(failure, failure);
    // The body's result passes through unless tuning back fails: body 1 with a failed restore
    // gives `failure`, 0 by default.
    return changes.finish(body(), failure);
}

int CDevice::onThisModule(const std::function<int()>& body, int failure)
{
    // The local module runs `body` directly, since it needs no tuning.
    return m_remote ? onLocalTunedTo(tuning(), body, failure) : body();
}

void CDevice::loadDescriptorFile(const char* fileName)
{
    UseDescriptors(m_host.descriptorFile(fileName));
}

int CDevice::SetAdHocNetwork(const AdHocParam&)
{
    return 0;
}
int CDevice::GetAdHocNetwork(AdHocParam&)
{
    return 0;
}
int CDevice::addressSwitch(AddressSwitch, std::optional<int>, int*)
{
    return 0;
}
int CDevice::ReadRouteTable(uint16_t, RouteTable*, bool)
{
    return 0;
}
int CDevice::SetRouteTable(uint16_t, const RouteTable&)
{
    return 0;
}
int CDevice::SendUnicast(uint16_t, const uint8_t*, int)
{
    return 0;
}
int CDevice::SendBroadcast(const uint8_t*, int)
{
    return 0;
}
int CDevice::SetPasswordEnable(int)
{
    return 0;
}
int CDevice::Login(const char*)
{
    return 0;
}
int CDevice::GetLogined(int*)
{
    return 0;
}
int CDevice::SearchNearNetwork(int, int)
{
    // This is the one default that is not 0, so it can be told apart from a search result.
    return -1;
}
int CDevice::GetNearNetwork(int, NearNetworkInfo*)
{
    return 0;
}
int CDevice::TmpSetDestAddr(uint16_t)
{
    return 0;
}
int CDevice::TmpRestoreDestAddr()
{
    return 0;
}
int CDevice::GetRssi(int*, int*, int)
{
    return 0;
}
int CDevice::SetSecretKey(const SecretKeyParam&)
{
    return 0;
}
int CDevice::GetSecretKey(SecretKeyParam&)
{
    return 0;
}
int CDevice::Backup(const char*, ProgressCallback)
{
    return 0;
}
int CDevice::Restore(const char*, ProgressCallback)
{
    return 0;
}
int CDevice::TopologyByBroadcast(TopologyNode*, int, int, int*)
{
    return 0;
}
int CDevice::TopologyByAddress(uint16_t, TopologyNode*, int, int*)
{
    return 0;
}
int CDevice::AlterGroup(int, int, GroupList*)
{
    return 0;
}
int CDevice::SetBlacklistEnable(int)
{
    return 0;
}
int CDevice::GetBlacklistEnable(int*)
{
    return 0;
}
int CDevice::AlterBlacklist(int, int, int, BlacklistTable*)
{
    return 0;
}
int CDevice::SetWhitelistEnable(int)
{
    return 0;
}
int CDevice::GetWhitelistEnable(int*)
{
    return 0;
}
int CDevice::AlterWhitelist(int, const uint8_t*, WhitelistTable*)
{
    return 0;
}

} // namespace radiocore
