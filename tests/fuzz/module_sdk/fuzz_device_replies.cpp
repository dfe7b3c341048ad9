// Every device family's handling of module replies, local and remote, for every
// operation: the first byte picks the family and whether the device is remote,
// the second the operation; the rest plays the module (see ScriptedLink), on a
// virtual clock. The device's configuration is read first, so operations see
// a loaded device whenever the input answers the read.
#include "api/CDevManager.h"
#include "platform/program_dir.h"
#include "scripted_link.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using namespace radiocore;

// Gives the firmware path for "firmware" and the backup path for any other name; the first call,
// whichever name it asks for, writes the firmware file once as 300 bytes of 0x42, so Upgrade and
// Restore always find an image. The process id in the name keeps parallel fuzzing processes apart.
const std::string& scratch(const char* what)
{
    static const std::string base = "/tmp/fuzz-device-" + std::to_string(getpid()) + "-";
    static std::string paths[2] = { base + "firmware.bin", base + "backup.bin" };
    static const bool written = [] {
        std::ofstream(paths[0], std::ios::binary) << std::string(300, '\x42');
        return true;
    }();
    (void)written;
    return std::string_view(what) == "firmware" ? paths[0] : paths[1];
}

using Operation = std::function<int(CDevice&)>;

// Built once and indexed by the second input byte. Entry 0 runs nothing and returns 1, so such an
// input tests only LoadConfig. The summed results are ignored by the caller; the static tables and
// node array inside some entries keep their contents from one input to the next.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> table = {
        [](CDevice&) { return 1; },
        [](CDevice& d) { return d.SubmitConfig(); },
        [](CDevice& d) { return d.Reset(); },
        [](CDevice& d) { return d.FactoryReset(); },
        [](CDevice& d) {
            std::vector<std::unique_ptr<CDevice>> found;
            return d.SearchRemote(15, 3, found, 500);
        },
        [](CDevice& d) {
            return d.SetAdHocNetwork({ 1, 2 });
        },
        [](CDevice& d) {
            AdHocParam p {};
            return d.GetAdHocNetwork(p);
        },
        [](CDevice& d) { return d.SetRecvWithSrcAddr(1) + d.SetSendWithDestAddr(0); },
        [](CDevice& d) {
            int a = 0, b = 0;
            return d.GetRecvWithSrcAddr(&a) + d.GetSendWithDestAddr(&b);
        },
        [](CDevice& d) {
            RouteTable t {};
            return d.ReadRouteTable(7, &t, true) + d.ReadRouteTable(7, &t, false);
        },
        [](CDevice& d) {
            RouteTable t {};
            // Three route entries, all zeroed, so the device encodes a non-empty table without the
            // test choosing its contents.
            t.count = 3;
            return d.SetRouteTable(7, t);
        },
        [](CDevice& d) {
            const uint8_t data[5] = { 1, 2, 3, 4, 5 };
            return d.SendUnicast(7, data, 5) + d.SendBroadcast(data, 5);
        },
        [](CDevice& d) { return d.SetPasswordEnable(1); },
        [](CDevice& d) {
            int logined = 0;
            return d.Login("40517") + d.GetLogined(&logined);
        },
        [](CDevice& d) {
            NearNetworkInfo info {};
            return d.SearchNearNetwork(0x0003, 30) + d.GetNearNetwork(0, &info);
        },
        [](CDevice& d) { return d.TmpSetDestAddr(9) + d.TmpRestoreDestAddr(); },
        [](CDevice& d) {
            int a = 0, b = 0;
            return d.GetRssi(&a, &b, 300);
        },
        [](CDevice& d) {
            SecretKeyParam key { 2, {} };
            return d.SetSecretKey(key) + d.GetSecretKey(key);
        },
        [](CDevice& d) { return d.Upgrade(scratch("firmware").c_str(), nullptr); },
        [](CDevice& d) { return d.Backup(scratch("backup").c_str(), nullptr); },
        [](CDevice& d) { return d.Restore(scratch("firmware").c_str(), nullptr); },
        [](CDevice& d) {
            static TopologyNode nodes[8];
            int count = 0;
            return d.TopologyByBroadcast(nodes, 8, 400, &count);
        },
        [](CDevice& d) {
            TopologyNode node {};
            int status = 0;
            return d.TopologyByAddress(3, &node, 400, &status);
        },
        [](CDevice& d) {
            GroupList groups {};
            return d.AlterGroup(0, 1, &groups);
        },
        [](CDevice& d) {
            static BlacklistTable table {};
            int on = 0;
            return d.SetBlacklistEnable(1) + d.GetBlacklistEnable(&on) + d.AlterBlacklist(1, 2, 3, &table);
        },
        [](CDevice& d) {
            static WhitelistTable table {};
            const uint8_t entry[8] = {};
            int on = 0;
            return d.SetWhitelistEnable(1) + d.GetWhitelistEnable(&on) + d.AlterWhitelist(0, entry, &table);
        },
    };
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two selector bytes are required; the remaining script may be empty, in which case the module
    // never answers and every wait runs out on the virtual clock.
    if (size < 2)
        return 0;
    fuzzing::VirtualClock clock;
    // Installed before the manager exists and removed only after the block below ends, so every
    // timeout, including any during the manager's destruction, is measured on this clock.
    useProtocolClock(&clock);
    {
        // The descriptor files are parsed once, not for every input.
        static const CDevManager parsed(platform::programDirectory());
        // Shares the descriptors of the static manager instead of parsing the files again for each
        // input.
        CDevManager manager(platform::programDirectory(), &parsed);
        auto link = std::make_unique<fuzzing::ScriptedLink>(std::span<const uint8_t>(data + 2, size - 2), clock);
        // From here every byte the device reads comes from the input after the two selector bytes.
        manager.replaceTransport(std::move(link));
        // Type is 1 to 3 and bit 0x80 asks for a remote device; for example, 0x85 is 133, 133 % 3
        // = 1, giving type 2, remote.
        const int type = data[0] % 3 + 1;
        CDevice* device = manager.localDevice(type);
        if (data[0] & 0x80) {
            // When CreateRemote gives null the local device is used; otherwise the manager takes
            // ownership, so the remote object lives until the manager ends.
            std::unique_ptr<CDevice> remote = device->CreateRemote(0x0005, 15, 3);
            if (remote) {
                device = remote.get();
                manager.add(std::move(remote));
            }
        }
        // Its result is ignored: the operation runs even when the script never answered the read.
        device->LoadConfig();
        const auto& ops = operations();
        // The table has 26 entries, so a second byte of 30 picks 30 % 26 = 4, the remote search.
        ops[data[1] % ops.size()](*device);
    }
    useProtocolClock(nullptr);
    return 0;
}
