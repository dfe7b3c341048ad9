// Bytes from outside never crash the simulator: random streams, and streams of
// frame headers followed by random bytes, go through the parser and every
// family's module network in-process (this runs under the sanitizers too).
#include "diagnostics.h"
#include "frame_parser.h"
#include "json_object.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <random>

namespace radiosimtest {
namespace {

using radiosim::Bytes;

const Bytes kHeads[] = {
    { 0xAB, 0xBC, 0xCD }, { 0xDE, 0xDF, 0xEF }, { 0xA5 }, { 0x7E, 0x00, 0x00 },
    { 0xAB, 0xBC, 0xCD, 0xD6, 0x00, 0x01 }, // a write to a module that exists
};

Bytes randomChunk(std::mt19937& random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 120);
    Bytes chunk;
    if (random() % 2)
        chunk = kHeads[random() % std::size(kHeads)];
    for (int n = length(random); n > 0; --n)
        chunk.push_back(static_cast<uint8_t>(byte(random)));
    return chunk;
}

TEST(RadiosimRobustness, RandomBytesGetAnswersOrSilenceButNeverACrash)
{
    radiosim::muteDiagnostics(true);
    const std::string networks[] = {
        radiosim::defaultScenario(radiosim::Family::Zigbee),
        R"({"local": {"workType": "QORNET", "address": 0, "channel": 11},
            "remotes": [{"workType": "SwiftBee", "address": 1, "channel": 11},
                        {"workType": "DozeBee", "address": 2, "channel": 11}]})",
        radiosim::defaultScenario(radiosim::Family::Lora),
        radiosim::defaultScenario(radiosim::Family::Trm57x),
    };
    for (const auto& scenario : networks) {
        SCOPED_TRACE(scenario.substr(0, 60));
        auto network = radiosim::makeResponder(radiosim::parseJson(scenario, "scenario"), {});
        radiosim::FrameParser parser(*network);
        std::mt19937 random(1234);
        size_t frames = 0;
        for (int i = 0; i < 8000; ++i) {
            parser.feed(randomChunk(random));
            bool quiet = i % 7 == 0;
            while (auto frame = parser.next(quiet)) {
                radiosim::Response response = network->handle(*frame, 0);
                frames += frame->kind != radiosim::FrameKind::Junk;
                for (const auto& write : response.writes)
                    EXPECT_LE(write.bytes.size(), 4096u);
            }
        }
        EXPECT_GT(frames, 50u) << "the headers make frames";
        EXPECT_FALSE(network->state().isNull());
    }
}

} // namespace
} // namespace radiosimtest
