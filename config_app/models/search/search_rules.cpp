/*
 * Builds the channel maps, rate and scan choices and the status texts for the search dialogs.
 * Channel ranges depend on whether the device kind is LoRa-like (LoRa or TRM57x) and on the work
 * type.
 */
#include "models/search/search_rules.h"

namespace {

constexpr int kLastRadioChannel = 123;
constexpr int kLastRadioChannelType258 = 80;

// A std::map keeps the channels in ascending order, each with its padded label.
std::map<int, QString> labelled(int first, int last)
{
    std::map<int, QString> channels;
    for (int channel = first; channel <= last; ++channel)
        channels.emplace(channel, channelLabel(channel));
    return channels;
}

bool isLoraLike(DeviceKind kind)
{
    return kind == DEV_KIND_LORA || kind == DEV_KIND_TRM57X;
}

} // namespace

QString channelLabel(int channel)
{
    // Pads to two digits, so channel 5 becomes "Channel-05" and 123 stays "Channel-123".
    return QStringLiteral("Channel-%1").arg(channel, 2, 10, QLatin1Char('0'));
}

std::map<int, QString> remoteSearchChannels(DeviceKind kind, WorkType workType)
{
    if (!isLoraLike(kind))
        return labelled(kFirstZigbeeChannel, kLastZigbeeChannel);
    return labelled(1, workType == WORK_TYPE_LORA_258 ? kLastRadioChannelType258 : kLastRadioChannel);
}

int manualAddChannel(DeviceKind kind, int position)
{
    // Position 0 maps to channel 1 for LoRa-like kinds and to channel 11, the first ZigBee
    // channel, otherwise.
    return position + (isLoraLike(kind) ? 1 : kFirstZigbeeChannel);
}

bool rateLevelApplies(DeviceKind kind)
{
    return isLoraLike(kind);
}

bool searchLimitedToOwnChannel(WorkType workType)
{
    return workType == WORK_TYPE_QORMESH;
}

const std::vector<int>& nearNetScanTimesMs()
{
    // The list is built once, on first use. Integer division rounds down: n = 0 gives 2 × 1536 /
    // 100 = 30, n = 5 gives 33 × 1536 / 100 = 506, and n = 12 gives 62929.
    static const std::vector<int> times = [] {
        std::vector<int> out;
        for (int n = 0; n <= 12; ++n)
            out.push_back(static_cast<int>(((1 << n) + 1) * 1536 / 100));
        return out;
    }();
    return times;
}

QString scanTimeText(int ms)
{
    return QStringLiteral("%1 ms").arg(ms);
}

QString channelSearchingText(const QString& searching, int channel)
{
    return QStringLiteral("%1 %2 ...").arg(searching).arg(channel);
}

QString searchEndText(const QString& searchEnd, const QString& foundFormat, int total)
{
    QString found = foundFormat;
    // Only the first "%d" is replaced with the total. A format without one is appended unchanged.
    const int at = found.indexOf(QLatin1String("%d"));
    if (at >= 0)
        found.replace(at, 2, QString::number(total));
    return searchEnd + QStringLiteral(", ") + found;
}
