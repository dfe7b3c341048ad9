// Faults against radiosim, end to end through the exports: a module that goes
// silent, replies cut in two, noise in front of replies, a peer that goes away
// in the middle of an exchange or a transfer (the simulator killed: its
// pseudo-terminal closes, its TCP connection is reset), and a stop asked from
// another thread during a transfer. Each gives its error within its time-out,
// without hanging, and a failed backup keeps the earlier file.
#include "platform/clock.h"
#include "transfer_fixture.h"

#include <csignal>
#include <cstdio>
#include <thread>

using namespace e2e;

namespace {

enum class Link { kSerial, kTcp };
// What happens once radiosim logs the row's line: it is killed, or another
// thread asks the library to stop.
enum class Then { kNothing, kKill, kStop };

struct FaultRow {
    const char* name;
    Link link;
    const char* fault; // radiosim fault for the call, or null
    Then then;
    const char* at; // the radiosim line that sets it off
    int (*call)(const std::string& file);
    int result; // or kEither
    int error; // the error of a failure
};

int load(const std::string&)
{
    return QVWL_LoadInfo(1);
}

int passwordSwitch(const std::string&)
{
    return QVWL_SetPasswordEnable(1, 0);
}

int backup(const std::string& file)
{
    return QVWL_BackupDev(1, file.c_str(), nullptr);
}

int upgrade(const std::string& file)
{
    // The firmware lies beside the backup the row keeps.
    std::string firmware = file + ".firmware";
    std::ofstream(firmware, std::ios::binary) << std::string(4000, 'f');
    return QVWL_UpgradeDev(1, firmware.c_str(), nullptr);
}

constexpr int kEither = -1;

const FaultRow kRows[] = {
    { "module silent", Link::kSerial, "silence:D1", Then::kNothing, nullptr, load, 0, QVWL_ERR_COMMUNICATION },
    // The halves come 30 ms apart: read as one chunk on a busy machine, or as
    // two that are not joined (error 5).
    { "reply in two pieces", Link::kSerial, "split:D1", Then::kNothing, nullptr, load, kEither,
        QVWL_ERR_COMMUNICATION },
    { "noise in front of a configuration reply", Link::kSerial, "garbage:D1", Then::kNothing, nullptr, load, 1, 0 },
    { "noise in front of a status reply", Link::kSerial, "garbage:DE", Then::kNothing, nullptr, passwordSwitch, 0,
        QVWL_ERR_COMMUNICATION },
    { "peer gone mid-exchange", Link::kSerial, "delay=1500:D1", Then::kKill, "rx AB BC CD D1", load, 0,
        QVWL_ERR_COMMUNICATION },
    { "peer gone mid-backup", Link::kSerial, nullptr, Then::kKill, "tx 01 02 FD", backup, 0, QVWL_ERR_COMMUNICATION },
    { "peer gone mid-upgrade", Link::kSerial, nullptr, Then::kKill, "rx 01 05 FA", upgrade, 0, QVWL_ERR_COMMUNICATION },
    { "connection reset mid-exchange", Link::kTcp, "delay=1500:D1", Then::kKill, "rx AB BC CD D1", load, 0,
        QVWL_ERR_COMMUNICATION },
    { "stop asked mid-backup", Link::kSerial, nullptr, Then::kStop, "tx 01 02 FD", backup, 0, QVWL_ERR_COMMUNICATION },
    { "stop asked mid-upgrade", Link::kSerial, nullptr, Then::kStop, "rx 01 05 FA", upgrade, 0,
        QVWL_ERR_COMMUNICATION },
};

class FaultTable : public RadioSimTest {
protected:
    void startOver(Link link)
    {
        if (link == Link::kSerial) {
            startSimulator();
            return;
        }
        ASSERT_TRUE(m_sim.start({ "radiosim", "--tcp", "0" }));
        std::string line;
        ASSERT_TRUE(m_sim.waitForLine("radiosim ready tcp ", 10000, &line));
        ConnectParam p {};
        p.type = QVWL_LINK_TCP;
        std::snprintf(p.net.remoteIp, sizeof(p.net.remoteIp), "127.0.0.1");
        p.net.remotePort = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
        p.net.timeoutMs = 1000;
        ASSERT_EQ(QVWL_ConnectDev(&p), 1);
    }
};

} // namespace

TEST_F(FaultTable, EachFaultGivesItsErrorInTime)
{
    for (const FaultRow& row : kRows) {
        SCOPED_TRACE(row.name);
        startOver(row.link);
        ASSERT_EQ(QVWL_LoadInfo(1), 1) << QVWL_GetLastError();
        TempFolder files;
        const Bytes earlier { 'e', 'a', 'r', 'l', 'i', 'e', 'r' };
        const std::string kept = files.write("backup.bin", earlier);
        if (row.fault)
            fault(std::string(row.fault) + ":once");
        std::thread disruption;
        if (row.then != Then::kNothing)
            disruption = std::thread([this, row, from = mark()] {
                if (!m_sim.waitForLine(row.at, 30000, nullptr, from))
                    return;
                if (row.then == Then::kKill)
                    kill(m_sim.pid(), SIGKILL);
                else
                    QVWL_StopGetTopology();
            });
        PropertyItem item;
        QVWL_GetPropertyById(1, 9999, &item); // leaves error 8
        uint64_t start = platform::monotonicMs();
        int result = row.call(kept);
        uint64_t took = platform::monotonicMs() - start;
        if (disruption.joinable())
            disruption.join();
        if (row.result != kEither) {
            EXPECT_EQ(result, row.result);
        }
        if (result == 0) {
            EXPECT_EQ(QVWL_GetLastError(), row.error);
        }
        // Reply time-outs of a second, a few of them at most; never the minute
        // of a hang.
        EXPECT_LT(took, 15000u);
        EXPECT_EQ(TempFolder::read(kept), earlier);
        TearDown();
    }
}
