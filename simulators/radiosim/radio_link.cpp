/*
 * Decides the fate and delay of each exchange with one remote module and varies its signal
 * readings, drawing every random number from the link's own generator. It also reads the "radio"
 * scenario keys into settings and reports the settings and counters as JSON. The order and number
 * of draws from m_random fix every later number of a seeded run, so adding or moving a draw
 * changes the whole repeated run.
 */
#include "radio_link.h"

#include "json_object.h"
#include "propagation.h"

#include <cmath>
#include <numbers>

namespace radiosim {

RadioLink::Outcome RadioLink::exchange(const RadioPath& path, bool twoWay)
{
    double kept = 1 - settings.loss;
    // Only a straight path with known distances adds margin loss, and the kept shares multiply:
    // loss 0.2 with a margin loss of 0.5 keeps 0.8 × 0.5 = 0.4.
    if (!path.routed && !path.hopMetres.empty())
        kept *= 1 - marginLoss(rssiAtDistance(path.hopMetres.back()));
    Outcome outcome;
    if (m_random.unit() >= kept) {
        // The second draw happens only for two-way exchanges and splits their losses evenly
        // between the request and the answer; one-way data is always lost going out.
        outcome.fate = twoWay && m_random.unit() < 0.5 ? Fate::LostBack : Fate::LostOut;
        ++(outcome.fate == Fate::LostOut ? m_counters.lostOut : m_counters.lostBack);
        return outcome;
    }
    ++m_counters.answered;
    // Example: latency 10, hopMs 5 over 3 hops and jitter 4 give 25 ms plus 0 to 4 ms; the +1
    // makes jitterMs itself reachable.
    outcome.delayMs = settings.latencyMs + static_cast<uint32_t>(path.hops) * settings.hopMs;
    if (settings.jitterMs)
        outcome.delayMs += static_cast<uint32_t>(m_random.next() % (settings.jitterMs + 1ull));
    return outcome;
}

int RadioLink::rssi(const RadioPath& path, int configured, uint64_t nowMs)
{
    // Without distances, the configured value is the base.
    double value = path.hopMetres.empty() ? configured : rssiAtDistance(path.hopMetres.back());
    // The period check prevents a modulo by zero; the swing is a sine over the period, so a
    // quarter period in it adds the full rssiSwing.
    if (settings.rssiSwing != 0 && settings.swingPeriodMs) {
        double phase = static_cast<double>(nowMs % settings.swingPeriodMs) / settings.swingPeriodMs;
        value += settings.rssiSwing * std::sin(2 * std::numbers::pi * phase);
    }
    if (settings.rssiNoise != 0)
        value += settings.rssiNoise * m_random.normal();
    return static_cast<int>(std::lround(value));
}

bool RadioLink::ideal() const
{
    return settings.loss == 0 && settings.latencyMs == 0 && settings.jitterMs == 0 && settings.hopMs == 0
        && settings.rssiNoise == 0 && settings.rssiSwing == 0;
}

void readRadioSettings(JsonObject& obj, RadioSettings& s)
{
    constexpr long long kMaxMs = 60000;
    // Each key left out keeps the value already in s, so the settings can be read over earlier
    // ones.
    s.loss = obj.has("loss") ? jsonReal(obj.take("loss"), obj.where("loss"), 0, 1) : s.loss;
    s.latencyMs = static_cast<uint32_t>(obj.number("latencyMs", 0, kMaxMs, s.latencyMs));
    s.jitterMs = static_cast<uint32_t>(obj.number("jitterMs", 0, kMaxMs, s.jitterMs));
    s.hopMs = static_cast<uint32_t>(obj.number("hopMs", 0, 1000, s.hopMs));
    s.rssiNoise = obj.has("rssiNoise") ? jsonReal(obj.take("rssiNoise"), obj.where("rssiNoise"), 0, 40) : s.rssiNoise;
    s.rssiSwing = obj.has("rssiSwing") ? jsonReal(obj.take("rssiSwing"), obj.where("rssiSwing"), 0, 60) : s.rssiSwing;
    s.swingPeriodMs = static_cast<uint32_t>(obj.number("swingPeriodMs", 1, 86400000, s.swingPeriodMs));
    // This runs after every known key has been read.
    obj.rejectUnknownKeys();
}

Json::Value radioState(const RadioLink& link)
{
    Json::Value state(Json::objectValue);
    const RadioSettings& s = link.settings;
    state["loss"] = s.loss;
    state["latencyMs"] = s.latencyMs;
    state["jitterMs"] = s.jitterMs;
    state["hopMs"] = s.hopMs;
    state["rssiNoise"] = s.rssiNoise;
    state["rssiSwing"] = s.rssiSwing;
    state["swingPeriodMs"] = s.swingPeriodMs;
    // The counters are cast to Json::UInt64 so that the JSON keeps their full 64-bit range.
    state["answered"] = static_cast<Json::UInt64>(link.counters().answered);
    state["lostOut"] = static_cast<Json::UInt64>(link.counters().lostOut);
    state["lostBack"] = static_cast<Json::UInt64>(link.counters().lostBack);
    return state;
}

} // namespace radiosim
