/*
 * Converts between the eight CAN bit-timing properties of each channel and readable rate
 * properties. deriveBaudProperties, run after a load, turns each channel's nominal and data timing
 * into a rate in bits per second plus a custom text. resolveBaudProperties, run before a submit,
 * reverses that by exact lookups in the 40 or 60 MHz tables or by parsing the custom text, which
 * wins when both are present. Property names follow CAN<channel>_<phase>_<field>, for example
 * CAN1_NBAUD_TSEG1.
 */
#include "canfd/BitTiming.h"

#include "api/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

namespace lansetup {

namespace {

// Channels 1 to 8 are always visited; a channel without the properties produces no changes.
constexpr int kChannels = 8;
// Clock in MHz, used when a channel has no non-empty CLOCK property.
constexpr float kDefaultClockMhz = 40.0f;

struct BaudEntry {
    const char* label;
    int bitRate;
    PhaseTiming timing;
};

// At 40 MHz, 500 kbit/s uses {31,8,8,2}: (31+8+1)*2 = 80 clock ticks per bit, 40000000/80 =
// 500000, and the sample point is (31+1)*100/40 = 80%.
const BaudEntry kNominal40[] = {
    { "1Mbps 80%", 1000000, { 31, 8, 8, 1 } },
    { "800Kbps 80%", 800000, { 19, 5, 5, 2 } },
    { "500Kbps 80%", 500000, { 31, 8, 8, 2 } },
    { "250Kbps 80%", 250000, { 31, 8, 8, 4 } },
    { "125Kbps 80%", 125000, { 31, 8, 8, 8 } },
    { "100Kbps 80%", 100000, { 31, 8, 8, 10 } },
    { "50Kbps 80%", 50000, { 31, 8, 8, 20 } },
};

const BaudEntry kNominal60[] = {
    { "1Mbps 80%", 1000000, { 11, 3, 3, 4 } },
    { "800Kbps 80%", 800000, { 11, 3, 3, 5 } },
    { "500Kbps 80%", 500000, { 11, 3, 3, 8 } },
    { "250Kbps 80%", 250000, { 11, 3, 3, 16 } },
    { "125Kbps 80%", 125000, { 11, 3, 3, 32 } },
    { "100Kbps 80%", 100000, { 11, 3, 3, 40 } },
    { "50Kbps 80%", 50000, { 11, 3, 3, 80 } },
    { "20Kbps 80%", 20000, { 11, 3, 3, 200 } },
    { "10Kbps 80%", 10000, { 11, 3, 3, 400 } },
};

// The 5 Mbit/s row {5,2,2,1} gives 8 ticks per bit and a 75% sample point, (5+1)*100/8.
const BaudEntry kData40[] = {
    { "5Mbps 75%", 5000000, { 5, 2, 2, 1 } },
    { "4Mbps 80%", 4000000, { 7, 2, 2, 1 } },
    { "2Mbps 80%", 2000000, { 15, 4, 4, 1 } },
    { "1Mbps 80%", 1000000, { 15, 4, 4, 2 } },
    { "800Kbps 80%", 800000, { 7, 2, 2, 5 } },
    { "500Kbps 80%", 500000, { 15, 4, 4, 4 } },
    { "250Kbps 80%", 250000, { 15, 4, 4, 8 } },
    { "125Kbps 80%", 125000, { 15, 4, 4, 16 } },
    { "100Kbps 80%", 100000, { 15, 4, 4, 20 } },
};

const BaudEntry kData60[] = {
    { "5Mbps 75%", 5000000, { 8, 3, 3, 1 } },
    { "4Mbps 80%", 4000000, { 11, 3, 3, 1 } },
    { "2Mbps 80%", 2000000, { 11, 3, 3, 2 } },
    { "1Mbps 80%", 1000000, { 11, 3, 3, 4 } },
};

const char* const kTimingFields[] = { "TSEG1", "TSEG2", "SJW", "BRP" };

// channelName(2, "NBAUD") is "CAN2_NBAUD"; callers append a field name after another underscore.
std::string channelName(int channel, const char* suffix)
{
    return "CAN" + std::to_string(channel) + "_" + suffix;
}

// The four values of one phase ("NBAUD" or "DBAUD"); none when one is missing or empty.
std::optional<PhaseTiming> phaseOf(const PropertyList& properties, int channel, const char* phase)
{
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto* pair = properties.find(channelName(channel, phase) + "_" + kTimingFields[i]);
        if (!pair || pair->second.empty())
            return std::nullopt;
        values[i] = static_cast<int>(std::strtol(pair->second.c_str(), nullptr, 10));
    }
    return PhaseTiming { values[0], values[1], values[2], values[3] };
}

void setPhase(PropertyList& properties, int channel, const char* phase, const PhaseTiming& timing)
{
    const int values[4] = { timing.tseg1, timing.tseg2, timing.sjw, timing.brp };
    for (int i = 0; i < 4; ++i)
        properties.set(channelName(channel, phase) + "_" + kTimingFields[i], std::to_string(values[i]));
}

long long divisorOf(const PhaseTiming& timing)
{
    return (static_cast<long long>(timing.tseg1) + timing.tseg2 + 1) * timing.brp;
}

std::optional<PhaseTiming> lookUp(std::span<const BaudEntry> table, const std::string& text)
{
    char* end = nullptr;
    // Only the leading number is read: "500000" matches the 500 kbit/s row, "500Kbps" reads as 500
    // and matches nothing, and text with no leading digit gives none.
    long rate = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return std::nullopt;
    for (const auto& entry : table)
        if (entry.bitRate == rate)
            return entry.timing;
    return std::nullopt;
}

// "label(NN%),label(NN%),(t1,t2,sjw,brp,t1,t2,sjw,brp)": exactly ten pieces.
bool parseCustom(const std::string& text, PhaseTiming& nominal, PhaseTiming& data)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits on every comma and keeps empty pieces: "500Kbps(80%),2Mbps(80%),(31,8,8,2,15,4,4,1)"
    // gives two labels, "(31", six plain numbers and "1)".
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        pieces.push_back(text.substr(start, comma - start));
    pieces.push_back(text.substr(start));
    if (pieces.size() != 10)
        return false;
    // Blanking the parentheses lets strtol read "(31" and "1)": strtol skips the leading blank,
    // and the loop below skips the trailing one.
    std::replace(pieces[2].begin(), pieces[2].end(), '(', ' ');
    std::replace(pieces[9].begin(), pieces[9].end(), ')', ' ');
    int values[8];
    for (int i = 0; i < 8; ++i) {
        const std::string& piece = pieces[static_cast<size_t>(i) + 2];
        char* end = nullptr;
        long value = std::strtol(piece.c_str(), &end, 10);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        // Each of the eight values must be a whole number from 0 to INT_MAX with nothing after it
        // but blanks; the two labels are not checked.
        if (end == piece.c_str() || *end != '\0' || value < 0 || value > std::numeric_limits<int>::max())
            return false;
        values[i] = static_cast<int>(value);
    }
    nominal = { values[0], values[1], values[2], values[3] };
    data = { values[4], values[5], values[6], values[7] };
    return true;
}

// Takes one rate property out of the changes and looks it up.
std::optional<PhaseTiming> takeRate(PropertyList& changes, const std::string& name, std::span<const BaudEntry> table,
    const char* owner, const char* what)
{
    const auto* pair = changes.find(name);
    if (!pair)
        return std::nullopt;
    // The value is copied before removal because remove may invalidate pair. A rate missing from
    // the table is still removed, only logged.
    std::string value = pair->second;
    changes.remove(name);
    auto timing = lookUp(table, value);
    if (!timing)
        Logger::error("%s: %s %s not support!", owner, what, value.c_str());
    return timing;
}

} // namespace

std::optional<int> bitRate(const PhaseTiming& timing, float clockMhz)
{
    long long divisor = divisorOf(timing);
    if (divisor <= 0)
        return std::nullopt;
    // Uses single-float arithmetic: with 40 MHz and divisor 80 the result is 500000. The range
    // check keeps the cast to int defined.
    float rate = clockMhz * 1000000.0f / static_cast<float>(divisor);
    if (!std::isfinite(rate) || rate < 0.0f || rate >= 2147483648.0f)
        return std::nullopt;
    return static_cast<int>(rate);
}

std::optional<int> samplePoint(const PhaseTiming& timing)
{
    long long total = static_cast<long long>(timing.tseg1) + timing.tseg2 + 1;
    if (total <= 0)
        return std::nullopt;
    return static_cast<int>((static_cast<long long>(timing.tseg1) + 1) * 100 / total);
}

std::string rateLabel(int bitsPerSecond)
{
    char text[64];
    // %g drops trailing zeros: 2000000 gives "2Mbps", 500000 gives "500Kbps" and 1500000 gives
    // "1.5Mbps".
    if (bitsPerSecond >= 1000000)
        std::snprintf(text, sizeof(text), "%gMbps", bitsPerSecond / 1000000.0);
    else
        std::snprintf(text, sizeof(text), "%gKbps", bitsPerSecond / 1000.0);
    return text;
}

void deriveBaudProperties(PropertyList& properties)
{
    for (int channel = 1; channel <= kChannels; ++channel) {
        auto nominal = phaseOf(properties, channel, "NBAUD");
        auto data = phaseOf(properties, channel, "DBAUD");
        if (!nominal || !data)
            continue;
        float clock = kDefaultClockMhz;
        // The clock text is read with strtof as MHz; unreadable text gives 0, and so a rate of 0.
        if (const auto* pair = properties.find(channelName(channel, "CLOCK")); pair && !pair->second.empty())
            clock = std::strtof(pair->second.c_str(), nullptr);
        auto nominalRate = bitRate(*nominal, clock);
        auto dataRate = bitRate(*data, clock);
        // The rate properties reuse the phase names, so after this CAN1_NBAUD holds 500000, which
        // is what resolveBaudProperties looks up again.
        if (nominalRate)
            properties.set(channelName(channel, "NBAUD"), std::to_string(*nominalRate));
        if (dataRate)
            properties.set(channelName(channel, "DBAUD"), std::to_string(*dataRate));
        if (!nominalRate || !dataRate)
            continue;
        char custom[256];
        // For 40 MHz timings {31,8,8,2} and {15,4,4,1}, this writes
        // "500Kbps(80%),2Mbps(80%),(31,8,8,2,15,4,4,1)", the form parseCustom reads.
        std::snprintf(custom, sizeof(custom), "%s(%d%%),%s(%d%%),(%d,%d,%d,%d,%d,%d,%d,%d)",
            rateLabel(*nominalRate).c_str(), *samplePoint(*nominal), rateLabel(*dataRate).c_str(), *samplePoint(*data),
            nominal->tseg1, nominal->tseg2, nominal->sjw, nominal->brp, data->tseg1, data->tseg2, data->sjw, data->brp);
        properties.set(channelName(channel, "BAUD_CUSTOM"), custom);
    }
}

void resolveBaudProperties(PropertyList& changes, CanClock clock, const char* owner)
{
    std::span<const BaudEntry> nominalTable
        = clock == CanClock::Mhz60 ? std::span<const BaudEntry>(kNominal60) : std::span<const BaudEntry>(kNominal40);
    std::span<const BaudEntry> dataTable
        = clock == CanClock::Mhz60 ? std::span<const BaudEntry>(kData60) : std::span<const BaudEntry>(kData40);
    for (int channel = 1; channel <= kChannels; ++channel) {
        struct {
            std::optional<PhaseTiming> nominal;
            std::optional<PhaseTiming> data;
        } found;
        // Each rate property found is removed from changes and replaced below by the four timing
        // properties of its phase.
        found.nominal = takeRate(changes, channelName(channel, "NBAUD"), nominalTable, owner, "baudrate");
        found.data = takeRate(changes, channelName(channel, "DBAUD"), dataTable, owner, "data field baudrate");
        std::string customName = channelName(channel, "BAUD_CUSTOM");
        if (const auto* pair = changes.find(customName)) {
            std::string text = pair->second;
            changes.remove(customName);
            PhaseTiming nominal, data;
            // A valid custom text overrides both looked-up phases; an invalid one is logged and
            // dropped, leaving any table result in place.
            if (parseCustom(text, nominal, data)) {
                found.nominal = nominal;
                found.data = data;
            } else {
                Logger::error("%s: custom baudrate %s error!", owner, text.c_str());
            }
        }
        // A phase is written only when something resolved it, so an unsupported rate leaves no
        // timing for that phase in changes.
        if (found.nominal)
            setPhase(changes, channel, "NBAUD", *found.nominal);
        if (found.data)
            setPhase(changes, channel, "DBAUD", *found.data);
    }
}

} // namespace lansetup
