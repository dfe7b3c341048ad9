// The air between the local module and remote ones, in-process: losses that
// add up and repeat with the seed, delays per hop, signal readings from
// distance, swing and noise, the "radio" command, and every family alike.
#include "common_frame.h"
#include "radiosim_inprocess.h"

#include <cmath>

namespace radiosimtest {
namespace {

using radiosim::Bytes;

// The destination of data: a range test sets it before its loopback series.
const std::string kTempDestination = "DE DF EF D2 00 02";

// 0x0001 5 m from the local module, 0x0002 35 m further on, reached through 0x0001.
const char* const kLine = R"({
  "local": {"address": 0, "channel": 20, "destAddr": 2, "position": [0, 0], "rssi": [-45, -46],
            "neighbours": [{"address": 1, "lqi": 200}]},
  "remotes": [
    {"address": 1, "channel": 20, "loopback": true, "position": [5, 0],
     "neighbours": [{"address": 0, "lqi": 200}, {"address": 2, "lqi": 120}]},
    {"address": 2, "channel": 20, "loopback": true, "position": [40, 0], "radio": {"loss": 0.3},
     "neighbours": [{"address": 1, "lqi": 120}]}
  ]})";

// The data sent in the loopback series; the echo must match them byte for byte.
const std::string kData = "11 22 33 44 55 66 77 88";

// The fate of each of `count` loopback tests: '+' came back, '-' lost.
std::string loopbackSeries(InProcessNetwork& net, int count)
{
    Bytes data;
    radiosim::parseHexText(kData, &data);
    std::string fates;
    for (int i = 0; i < count; ++i) {
        radiosim::Response r = net.answer(kData);
        // Any write in the answer means the data came back; none means they were lost.
        bool back = !r.writes.empty();
        EXPECT_TRUE(!back || r.writes.front().bytes == data) << "the data come back unchanged";
        fates += back ? '+' : '-';
    }
    return fates;
}

TEST(RadiosimRadio, LossesAddUpAndRepeatWithTheSeed)
{
    InProcessNetwork net(kLine, 5);
    // Sets the temporary destination to 0x0002 first; without it the data go to the configured
    // destination and never come back, as the last part of this test shows.
    net.answer(kTempDestination);
    std::string fates = loopbackSeries(net, 400);
    Json::Value radio = net.modules().at(2)["radio"];
    uint64_t answered = radio["answered"].asUInt64(), out = radio["lostOut"].asUInt64(),
             back = radio["lostBack"].asUInt64();
    // Each of the 400 tests is counted exactly once: answered, lost on the way out or lost on the
    // way back.
    EXPECT_EQ(answered + out + back, 400u);
    EXPECT_EQ(answered, static_cast<uint64_t>(std::count(fates.begin(), fates.end(), '+')));
    // The observed loss must lie within 0.07 of module 2's configured 0.3.
    EXPECT_NEAR((out + back) / 400.0, 0.3, 0.07);
    EXPECT_GT(out, 0u);
    EXPECT_GT(back, 0u) << "some answers are lost on the way back";
    EXPECT_EQ(net.modules().at(2)["received"].size(), 16u) << "data lost on the way back still arrived";

    InProcessNetwork again(kLine, 5);
    again.answer(kTempDestination);
    // A fresh network with the same seed must give the same fate for each of the 400 tests.
    EXPECT_EQ(loopbackSeries(again, 400), fates) << "the same seed, the same run";
    InProcessNetwork other(kLine, 6);
    other.answer(kTempDestination);
    EXPECT_NE(loopbackSeries(other, 400), fates);

    // This network gets no temporary destination, so all 10 tests go to the configured
    // destination.
    InProcessNetwork configured(kLine, 5);
    EXPECT_EQ(loopbackSeries(configured, 10), std::string(10, '-'))
        << "data for the configured destination arrive but do not come back";
    Json::Value module = configured.modules().at(2);
    // The module's received entries equal its answered count, since nothing is lost on the way
    // back here.
    EXPECT_EQ(module["received"].size(), module["radio"]["answered"].asUInt()) << "less what the air lost";
    EXPECT_EQ(module["radio"]["lostBack"].asUInt(), 0u) << "nothing to come back";
}

TEST(RadiosimRadio, AnswersComeTheAirsTimeLaterPerHop)
{
    InProcessNetwork net(kLine);
    // With loss 0 each request gets exactly one write, so the delay can be checked on every try.
    ASSERT_EQ(net.command("radio all latencyMs=40 jitterMs=10 hopMs=5 loss=0"), "ok");
    struct Case {
        const char* request;
        uint32_t least;
        uint32_t most;
    };
    // One hop: 40 ms latency plus 5 ms for the hop is 45, and jitter adds up to 10, so 45 to 55;
    // two hops start at 50.
    const Case cases[] = {
        { "AB BC CD D5 00 01 AA", 45, 55 }, // one hop
        { "AB BC CD D5 00 02 AA", 50, 60 }, // two hops
        { "AB BC CD D1 AA", 0, 0 }, // the local module is on the wire
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        for (int i = 0; i < 20; ++i) {
            radiosim::Response r = net.answer(c.request);
            ASSERT_EQ(r.writes.size(), 1u);
            EXPECT_GE(r.writes.front().gapMs, c.least);
            EXPECT_LE(r.writes.front().gapMs, c.most);
        }
    }
}

TEST(RadiosimRadio, SignalReadingsFollowDistanceSwingAndNoise)
{
    InProcessNetwork net(kLine);
    // Joins the answer's writes; a reading is 8 bytes with the signed RSSI at offset 6.
    auto read = [&](const char* request, uint64_t nowMs) {
        Bytes reply;
        for (const auto& w : net.answer(request, nowMs).writes)
            reply.insert(reply.end(), w.bytes.begin(), w.bytes.end());
        EXPECT_EQ(reply.size(), 8u);
        return reply.size() == 8 ? static_cast<int8_t>(reply[6]) : 0;
    };
    // Sets the loss for 0x0002 to 0 so every reading gets an answer.
    ASSERT_EQ(net.command("radio 2 loss=0"), "ok");
    EXPECT_EQ(read("DE DF EF DE 00 00", 0), -45) << "the local module reads as configured";
    // -40 - 30 × log10(5) = -40 - 20.97 = -60.97, which rounds to -61.
    EXPECT_EQ(read("DE DF EF DE 00 01", 0), -61) << "-40 dBm - 30 log10(5 m)";
    // -40 - 30 × log10(35) = -40 - 46.32 = -86.32, which rounds to -86; the first hop to 0x0001
    // does not enter the reading.
    EXPECT_EQ(read("DE DF EF DE 00 02", 0), -86) << "the last hop is 35 m";

    ASSERT_EQ(net.command("radio 1 rssiSwing=10 swingPeriodMs=1000"), "ok");
    // With a swing of 10 and a period of 1000 ms, a quarter period in gives -61 + 10 and three
    // quarters in gives -61 - 10.
    EXPECT_EQ(read("DE DF EF DE 00 01", 250), -51);
    EXPECT_EQ(read("DE DF EF DE 00 01", 750), -71);

    ASSERT_EQ(net.command("radio 1 rssiSwing=0 rssiNoise=4"), "ok");
    // With the swing off and noise 4, 400 readings must average about -61 with a standard
    // deviation of about 4.
    double sum = 0, squares = 0;
    for (int i = 0; i < 400; ++i) {
        int value = read("DE DF EF DE 00 01", 0);
        sum += value;
        squares += value * value;
    }
    // Variance is the mean of the squares less the square of the mean.
    double mean = sum / 400, deviation = std::sqrt(squares / 400 - mean * mean);
    EXPECT_NEAR(mean, -61, 1);
    EXPECT_NEAR(deviation, 4, 1);
}

TEST(RadiosimRadio, TheRadioCommandChangesSettingsAndCounters)
{
    InProcessNetwork net(kLine);
    // Runs some traffic first so the reset below has counters to clear.
    loopbackSeries(net, 10);
    struct Case {
        const char* command;
        const char* answer;
    };
    // Address 0 is the local module, which is not a remote, so the radio command refuses it.
    const Case cases[] = {
        { "radio 0x0002 loss=0.5 latencyMs=20", "ok" },
        { "radio 2 lose=1", "error radio: unknown key \"lose\"" },
        { "radio 2 loss=2", "error radio.loss: 2 is outside 0 to 1" },
        { "radio 0 loss=1", "error radio: no remote module has the address 0" },
        { "radio 9 reset", "error radio: no remote module has the address 9" },
        { "radio 2 loss", "error radio: KEY=VALUE expected, not \"loss\"" },
        { "radio all reset", "ok" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(net.command(c.command), c.answer);
    Json::Value radio = net.modules().at(2)["radio"];
    // The loss of 0.5 from the first case survives the refused "loss=2".
    EXPECT_EQ(radio["loss"].asDouble(), 0.5) << "a refused change leaves the settings";
    EXPECT_EQ(radio["latencyMs"].asUInt(), 20u);
    // "radio all reset" clears the counters but keeps the settings checked above.
    EXPECT_EQ(radio["answered"].asUInt() + radio["lostOut"].asUInt() + radio["lostBack"].asUInt(), 0u);
}

// Every family: data loop back from the destination; a lost module neither
// answers requests nor searches; the local module is not on the air.
TEST(RadiosimRadio, EveryFamilyGoesThroughTheAir)
{
    // A TRM57x search frame and a destination frame, built as common frames and turned into hex
    // text for the cases below.
    radiosim::CommonFrame search;
    search.control = 0x08;
    search.command = 0x8A;
    search.payload = { 0x22, 0xE8, 0x03, 0x00, 0x00 };
    radiosim::CommonFrame destination;
    destination.flags = 0x01;
    destination.command = 0x42;
    destination.payload = { 0x22, 0x02, 0x00 };
    struct Case {
        radiosim::Family family;
        std::string tempDestination, readRemote, readLocal, search;
    };
    // TRM57x has no remote or local read request here; the empty strings skip that part of the
    // test.
    const Case cases[] = {
        { radiosim::Family::Zigbee, kTempDestination, "AB BC CD D5 00 01 AA", "AB BC CD D1 AA", "AB BC CD D4 AA" },
        { radiosim::Family::Lora, "DE DF EF D3 00 02", "AB BC CD D2 00 02 AA", "AB BC CD D1 AA", "AB BC CD D5 AA" },
        { radiosim::Family::Trm57x, radiosim::hexText(radiosim::buildCommonFrame(destination)), "", "",
            radiosim::hexText(radiosim::buildCommonFrame(search)) },
    };
    for (const auto& c : cases) {
        // Each family runs with its own default scenario.
        InProcessNetwork net(std::string(radiosim::defaultScenario(c.family)));
        SCOPED_TRACE(net.state()["family"].asString());
        // Sets the destination first so the data below go to the loopback module.
        EXPECT_FALSE(net.request(c.tempDestination).empty());
        Bytes data = { 0x01, 0x02, 0x03 };
        EXPECT_EQ(net.request("01 02 03"), data) << "the destination loops the data back";
        EXPECT_FALSE(net.request(c.search).empty());
        // A loss of 1 on every remote module drops all traffic through the air.
        ASSERT_EQ(net.command("radio all loss=1"), "ok");
        EXPECT_TRUE(net.request("01 02 03").empty());
        EXPECT_TRUE(net.request(c.search).empty()) << "nobody answers the search";
        if (!c.readRemote.empty()) {
            EXPECT_TRUE(net.request(c.readRemote).empty());
            // The local module still answers because it is on the wire, not on the air.
            EXPECT_FALSE(net.request(c.readLocal).empty());
        }
    }
}

} // namespace
} // namespace radiosimtest
