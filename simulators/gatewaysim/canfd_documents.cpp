#include "canfd_documents.h"

#include "canfd_tables.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace gatewaysim {

namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string pick(const std::string& choices, int item)
{
    std::vector<std::string> parts;
    std::stringstream in(choices);
    std::string part;
    while (std::getline(in, part, '|'))
        parts.push_back(part);
    if (!choices.empty() && choices.back() == '|')
        parts.push_back("");
    if (parts.empty())
        return "";
    return parts[std::min(static_cast<size_t>(item), parts.size() - 1)];
}

class Expander {
public:
    Expander(const DocumentIdentity& id, const std::vector<Timing>& timings)
        : m_id(id)
        , m_timings(timings)
    {
    }

    std::string token(const std::string& word, int channel) const
    {
        static const Timing kNone {};
        const Timing& t
            = m_timings.empty() ? kNone : m_timings[std::min(static_cast<size_t>(channel), m_timings.size() - 1)];
        const struct {
            const char* word;
            std::string value;
        } kWords[] = {
            { "$name", m_id.name },
            { "$mac", m_id.mac },
            { "$ip", m_id.ip },
            { "$model", m_id.model },
            { "$firmware", m_id.firmware },
            { "$hardware", m_id.hardware },
            { "$serial", m_id.serial },
            { "$cloudSerial", m_id.cloudSerial },
            { "$type", std::to_string(m_id.type) },
            { "$cloud", m_id.cloud ? "1" : "0" },
            { "$carmac", carMac() },
            { "$en", std::to_string(t.enable) },
            { "$clk", std::to_string(t.clock) },
            { "$nt1", std::to_string(t.nominal[0]) },
            { "$nt2", std::to_string(t.nominal[1]) },
            { "$nsjw", std::to_string(t.nominal[2]) },
            { "$nbrp", std::to_string(t.nominal[3]) },
            { "$dt1", std::to_string(t.data[0]) },
            { "$dt2", std::to_string(t.data[1]) },
            { "$dsjw", std::to_string(t.data[2]) },
            { "$dbrp", std::to_string(t.data[3]) },
        };
        for (const auto& w : kWords)
            if (word == w.word)
                return w.value;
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
        std::string text = pick(row.value, n);
        bool counting = !text.empty() && text.back() == '+';
        if (counting)
            text.pop_back();
        text = token(text, n);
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
        while (std::getline(in, item, ','))
            array.append(std::stoi(item));
        return array;
    }

    // The CAN-side network card: the device MAC with the last byte raised.
    std::string carMac() const
    {
        std::string mac = m_id.mac;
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
    std::stringstream in(path);
    std::string segment;
    while (std::getline(in, segment, '.')) {
        if (!node->isObject())
            *node = Json::Value(Json::objectValue);
        node = &(*node)[segment];
    }
    *node = value;
}

Json::Value configDocument(const Family& family, const DocumentIdentity& id)
{
    const FamilyDocument* doc = findFamilyDocument(family.type);
    Json::Value root(Json::objectValue);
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
    for (int i = 0; i < 40; ++i) {
        std::snprintf(line, sizeof(line), "[2024-03-18 08:%02d:%02d] %s CAN%d bus %s, rx %d tx %d\n", i / 2,
            (i * 7) % 60, id.name.c_str(), i % 2 + 1, i % 5 == 0 ? "error passive" : "active", 1000 + i * 37,
            500 + i * 11);
        log += line;
    }
    return log;
}

} // namespace gatewaysim
