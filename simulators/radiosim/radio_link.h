#pragma once

#include "random.h"

#include <json/value.h>

#include <cstdint>
#include <vector>

namespace radiosim {

class JsonObject;

// How the air treats the exchanges with one remote module (scenario key "radio").
struct RadioSettings {
    double loss = 0; // share of exchanges lost, 0 to 1
    uint32_t latencyMs = 0; // the air's time for an answer
    uint32_t jitterMs = 0; // plus a random part of up to this
    uint32_t hopMs = 0; // plus this for every hop of a route
    double rssiNoise = 0; // dB: the normal deviation of each signal reading
    double rssiSwing = 0; // dB: the signal rises and falls by this much ...
    uint32_t swingPeriodMs = 60000; // ... over this time
};

// What lies between the local module and a remote one.
struct RadioPath {
    size_t hops = 1;
    std::vector<double> hopMetres; // known when both ends of every hop have a place
    bool routed = false; // through neighbour links, whose stack retries a weak hop
};

// The air between the local module and one remote module: it loses some
// exchanges, delays the answers and makes the signal readings vary, all from a
// seeded generator of its own so that a run can be repeated exactly.
class RadioLink {
public:
    enum class Fate { Answered, LostOut, LostBack };
    struct Outcome {
        Fate fate = Fate::Answered;
        uint32_t delayMs = 0;
    };
    struct Counters {
        uint64_t answered = 0;
        uint64_t lostOut = 0; // the request (or the data) never reached the module
        uint64_t lostBack = 0; // the module acted, its answer never came back
    };

    RadioSettings settings;

    void seed(uint64_t seed) { m_random = Random(seed); }
    // One exchange: a request and its answer (`twoWay`), or data that only goes
    // out. Besides the settings' loss, a module reached straight (not routed)
    // whose signal is near the sensitivity loses frames too.
    Outcome exchange(const RadioPath& path, bool twoWay);
    // A signal reading: the base value (from the last hop's distance when
    // known), the slow swing at this time, and the noise.
    int rssi(const RadioPath& path, int configured, uint64_t nowMs);
    // Nothing to tell: no loss, delay or variation set.
    bool ideal() const;
    const Counters& counters() const { return m_counters; }
    void resetCounters() { m_counters = {}; }

private:
    Random m_random;
    Counters m_counters;
};

// Scenario keys of "radio", read over the given settings.
void readRadioSettings(JsonObject& obj, RadioSettings& settings);
Json::Value radioState(const RadioLink& link);

} // namespace radiosim
