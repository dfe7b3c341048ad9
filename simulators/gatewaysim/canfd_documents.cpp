/*
 * Builds the JSON documents a simulated gateway serves by expanding row tables into dotted member
 * paths. configDocument walks a family's blocks and then its overrides through an Expander, which
 * substitutes item indices into paths, picks per-item values, resolves $words from the identity
 * and the channel timings, and writes each typed value with setPath. Overrides come last so they
 * replace block values at the same path.
 */
#include "canfd_documents.h"

#include "canfd_tables.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace gatewaysim {

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement that contains the pattern cannot
    // loop.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The item-th of the "|"-separated choices; the last one repeats.
std::string pick(const std::string& choices, int item)
{
    // Example: "1|0" gives "1" for item 0 and "0" for items 1 and up; text without a bar is
    // returned whole for every item.
    size_t from = 0;
    for (int i = 0; i < item; ++i) {
        size_t bar = choices.find('|', from);
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    size_t bar = choices.find('|', from);
    return choices.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
}

// Holds references only, so the identity and timing list must outlive it; baseDocument's static
// empty list meets that.
class Expander {
public:
    Expander(const DocumentIdentity& id, const std::vector<Timing>& timings)
        : m_id(id)
        , m_timings(timings)
    {
    }

    // The value a "$word" stands for; any other text stands for itself.
    std::string token(const std::string& word, int channel) const
    {
        if (word.empty() || word[0] != '$')
            return word;
        static const Timing kNone {};
        const Timing& t
            = m_timings.empty() ? kNone : m_timings[std::min(static_cast<size_t>(channel), m_timings.size() - 1)];
        const struct {
            const char* word;
            const std::string* text;
            int number;
        } kWords[] = {
            { "$name", &m_id.name, 0 },
            { "$mac", &m_id.mac, 0 },
            { "$ip", &m_id.ip, 0 },
            { "$model", &m_id.model, 0 },
            { "$firmware", &m_id.firmware, 0 },
            { "$hardware", &m_id.hardware, 0 },
            { "$serial", &m_id.serial, 0 },
            { "$cloudSerial", &m_id.cloudSerial, 0 },
            { "$type", nullptr, m_id.type },
            { "$cloud", nullptr, m_id.cloud ? 1 : 0 },
            { "$en", nullptr, t.enable },
            { "$clk", nullptr, t.clock },
            { "$nt1", nullptr, t.nominal[0] },
            { "$nt2", nullptr, t.nominal[1] },
            { "$nsjw", nullptr, t.nominal[2] },
            { "$nbrp", nullptr, t.nominal[3] },
            { "$dt1", nullptr, t.data[0] },
            { "$dt2", nullptr, t.data[1] },
            { "$dsjw", nullptr, t.data[2] },
            { "$dbrp", nullptr, t.data[3] },
        };
        // $carmac is derived, not looked up, so it is handled before the table.
        if (word == "$carmac")
            return carMac();
        for (const auto& w : kWords)
            if (word == w.word)
                return w.text ? *w.text : std::to_string(w.number);
        return word;
    }

    void add(Json::Value& doc, const Block& block) const
    {
        for (int n = 0; n < block.items; ++n)
            for (int m = 0; m < block.subItems; ++m)
                for (const Row& row : block.rows)
                    addRow(doc, row, n, m, block.subItems > 1 ? m : n);
    }

private:
    void addRow(Json::Value& doc, const Row& row, int n, int m, int step) const
    {
        std::string path = replaceAll(replaceAll(row.path, "{n}", std::to_string(n)), "{m}", std::to_string(m));
        // Values are chosen by the item index only, never by the sub-item.
        std::string text = pick(row.value, n);
        bool counting = !text.empty() && text.back() == '+';
        if (counting)
            text.pop_back();
        text = token(text, n);
        // Example: in a block with 32 sub-items, "256+" gives Msg0 the MsgID 256 up to Msg31 with
        // 287, in every channel.
        setPath(doc, path, typed(row.kind, text, counting ? step : 0));
    }

    static Json::Value typed(DocKind kind, const std::string& text, int step)
    {
        if (kind == kText)
            return text;
        if (kind == kInt)
            return Json::Int64(std::stoll(text) + step);
        Json::Value array(Json::arrayValue);
        std::stringstream in(text);
        std::string item;
        // Empty text yields an empty array, since getline finds no item.
        while (std::getline(in, item, ','))
            array.append(std::stoi(item));
        return array;
    }

    // The CAN-side network card: the device MAC with the last byte raised.
    std::string carMac() const
    {
        std::string mac = m_id.mac;
        // Only the 17-character colon form is changed; "…:0A" becomes "…:0B" and "…:FF" wraps to
        // "…:00".
        if (mac.size() != 17)
            return mac;
        unsigned last = std::stoul(mac.substr(15), nullptr, 16);
        char text[4];
        std::snprintf(text, sizeof(text), "%02X", (last + 1) & 0xFF);
        return mac.substr(0, 15) + text;
    }

    const DocumentIdentity& m_id;
    const std::vector<Timing>& m_timings;
};

} // namespace

void setPath(Json::Value& root, const std::string& path, const Json::Value& value)
{
    Json::Value* node = &root;
    for (size_t from = 0;;) {
        size_t dot = path.find('.', from);
        // A non-object on the way is replaced by an object, discarding whatever it held.
        if (!node->isObject())
            *node = Json::Value(Json::objectValue);
        node = &(*node)[path.substr(from, dot == std::string::npos ? std::string::npos : dot - from)];
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    *node = value;
}

Json::Value configDocument(const Family& family, const DocumentIdentity& id)
{
    const FamilyDocument* doc = findFamilyDocument(family.type);
    Json::Value root(Json::objectValue);
    // An unknown family gets an empty object rather than null.
    if (!doc)
        return root;
    Expander expander(id, doc->timings);
    for (const Block& block : doc->blocks)
        expander.add(root, block);
    for (const Override& o : doc->overrides)
        expander.add(root, Block { { { o.path, o.kind, o.value } } });
    return root;
}

Json::Value baseDocument(const Family& family, const DocumentIdentity& id, bool anyFamily)
{
    if (family.type != 106 && !anyFamily)
        return Json::nullValue;
    Json::Value root(Json::objectValue);
    static const std::vector<Timing> kNoChannels;
    Expander(id, kNoChannels).add(root, Block { kBaseInformation });
    return root;
}

Json::Value deviceDataDocument(const Family& family, const DocumentIdentity& id)
{
    Json::Value root(Json::objectValue);
    // Family 106 nests the state under Cloud.Connected; every other family reports a top-level
    // CloudStat.
    if (family.type == 106)
        root["Cloud"]["Connected"] = id.cloud ? 1 : 0;
    else
        root["CloudStat"] = id.cloud ? 1 : 0;
    return root;
}

std::string deviceLogText(const DocumentIdentity& id)
{
    // Long enough to need three packages.
    std::string log;
    char line[160];
    // Forty lines: the minute steps every second line, channels alternate 1 and 2, and every fifth
    // line reports error passive.
    for (int i = 0; i < 40; ++i) {
        std::snprintf(line, sizeof(line), "[2024-03-18 08:%02d:%02d] %s CAN%d bus %s, rx %d tx %d\n", i / 2,
            (i * 7) % 60, id.name.c_str(), i % 2 + 1, i % 5 == 0 ? "error passive" : "active", 1000 + i * 37,
            500 + i * 11);
        log += line;
    }
    return log;
}

} // namespace gatewaysim
