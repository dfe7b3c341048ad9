// Searches of every family against a module that never stops answering: they
// end at their record limit (or, when the records come slowly, at the overall
// deadline) with an error, or early and with what came when a
// stop is asked for from another thread.
#include "scripted_module.h"

#include "platform/clock.h"
#include "protocol/Frames.h"
#include "protocol/ReceiveBudget.h"

#include <atomic>

using namespace radiocore;

namespace {

using Bytes = std::vector<uint8_t>;

// A burst of search answers of one family, one record per module, as large as
// one read of the family takes.
Bytes zigbeeRecords(size_t n)
{
    Bytes out;
    for (size_t i = 0; i < n; ++i) {
        Bytes r { 0xAB, 0xBC, 0xCD, 0xD4, 0x00, 0x04, 0x00, 0x01, 0x1A, 0x2B, 0x00, static_cast<uint8_t>(i + 1), 0x00 };
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

Bytes loraRecords(size_t n)
{
    Bytes out;
    for (size_t i = 0; i < n; ++i) {
        Bytes r { 0xAB, 0xBC, 0xCD, 0xD5, 0x00, static_cast<uint8_t>(i + 1), 0x00, 0x00, 0x01, 0x00 };
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

Bytes trmRecords(size_t n)
{
    Bytes out;
    for (size_t i = 0; i < n; ++i) {
        CommonFrame f;
        f.control = 0x09; // sequence 1, success
        f.addressInfo = 0x22;
        f.address = { static_cast<uint8_t>(i + 1), 0x00 };
        f.code = 0x8A;
        f.payload = { 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 };
        Bytes frame = buildCommonFrame(f);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

struct Family {
    const char* name;
    int handle;
    Bytes burst;
};

const Family kFamilies[] = {
    { "ZigBee", 1, zigbeeRecords(78) },
    { "LoRa", 2, loraRecords(100) },
    { "TRM57x", 3, trmRecords(200) },
};

class EndlessSearch : public ScriptedModule {
protected:
    // Answers the search request with the burst again and again, `pauseMs`
    // apart, until the test is done; counts the bursts written.
    void answerForEver(const Bytes& burst, uint32_t pauseMs)
    {
        m_module = std::thread([this, burst, pauseMs] {
            xmodemtest::FdReader line(m_pty.masterFd());
            line.takeBurst(5000, 20);
            while (!m_done) {
                line.write(burst);
                ++m_bursts;
                platform::sleepMs(pauseMs);
            }
        });
    }
    void TearDown() override
    {
        m_done = true;
        if (m_module.joinable())
            m_module.join();
    }

    std::thread m_module;
    std::atomic<bool> m_done { false };
    std::atomic<int> m_bursts { 0 };
};

} // namespace

TEST_F(EndlessSearch, EndsAtTheRecordLimitWithAnError)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        m_done = false;
        answerForEver(f.burst, 50);
        std::vector<std::unique_ptr<CDevice>> found;
        setLastError(0);
        uint64_t start = platform::monotonicMs();
        EXPECT_EQ(m_manager.find(f.handle)->SearchRemote(0, 0, found, 1000), 0);
        uint64_t took = platform::monotonicMs() - start;
        EXPECT_EQ(lastError(), QVWL_ERR_COMMUNICATION);
        // Whichever limit comes first ends it: on a starved machine the records
        // may come too slowly to reach their limit before the overall deadline.
        if (found.size() < ReceiveBudget::kMaxSearchRecords)
            EXPECT_GE(took, ReceiveBudget::searchDeadlineMs(1000)) << found.size() << " records, ended early";
        TearDown();
        pending(50);
    }
}

TEST_F(EndlessSearch, AStopFromAnotherThreadKeepsWhatCame)
{
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        m_done = false;
        m_bursts = 0;
        // Slow enough that the record limit is far away.
        answerForEver(f.burst, 200);
        std::thread stopper([this] {
            while (m_bursts < 3)
                platform::sleepMs(1);
            m_manager.stopSignal().request();
        });
        std::vector<std::unique_ptr<CDevice>> found;
        EXPECT_EQ(m_manager.find(f.handle)->SearchRemote(0, 0, found, 1000), 1);
        stopper.join();
        EXPECT_FALSE(found.empty());
        EXPECT_FALSE(m_manager.stopSignal().requested()); // spent by the search it ended
        TearDown();
        pending(50);
    }
}
