/*
 * Generates a random radio mesh from a seed and turns it into scan reports. The constructor places
 * the nodes, and build() then runs its steps in a fixed order. linkRouters adds range-limited
 * links between routing nodes. connectAll bridges any part cut off from the coordinator.
 * joinEndDevices hangs each end device on a routing node. report turns each listener's heard map
 * into a neighbour table. Every step draws from one Mersenne Twister, so a given seed and count
 * reproduce the mesh only while the order and number of draws stay the same.
 */
#include "mesh_generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

constexpr double kSpacing = 20.0;
constexpr double kRange = 30.0;
constexpr double kRouterShare = 0.7;
constexpr double kNoise = 15.0;
constexpr int kWeakest = 10;
constexpr size_t kTableSize = 100;

struct Place {
    QPointF at;
    NodeKind kind;
    uint16_t addr;
};

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

class Builder {
public:
    Builder(int count, uint32_t seed)
        : m_random(seed)
    {
        // The field's side grows with the square root of the count, which keeps the density
        // constant. For example, 100 nodes give a side of 200 and 1000 nodes a side of about 632.
        const double side = kSpacing * std::sqrt(static_cast<double>(count));
        std::uniform_real_distribution<double> coordinate(0, side);
        std::bernoulli_distribution router(kRouterShare);
        // Address 0 is seeded as used, so every draw below skips the coordinator's address and no
        // two nodes share one.
        std::set<uint16_t> used { 0 };
        std::uniform_int_distribution<int> address(1, 0xFFF7);
        // The coordinator always sits at index 0, in the centre. reachable() starts its search
        // from that index.
        m_places.push_back({ { side / 2, side / 2 }, NodeKind::Coordinator, 0 });
        for (int i = 1; i < count; ++i) {
            uint16_t addr = 0;
            while (used.count(addr))
                addr = static_cast<uint16_t>(address(m_random));
            used.insert(addr);
            const QPointF at(coordinate(m_random), coordinate(m_random));
            m_places.push_back({ at, router(m_random) ? NodeKind::Router : NodeKind::Terminal, addr });
        }
        // m_heard gets one map per node, indexed like m_places.
        m_heard.resize(m_places.size());
    }

    GeneratedMesh build()
    {
        linkRouters();
        connectAll();
        joinEndDevices();
        return report();
    }

private:
    bool routes(size_t i) const { return m_places[i].kind != NodeKind::Terminal; }

    // The base falls from 255 at distance 0 to 0 at kRange and beyond. For example, d = 15 gives
    // 255 * 0.5^0.7, about 157, before the noise is added. Each call draws fresh noise.
    int lqiAt(double d)
    {
        const double base = 255.0 * std::pow(std::max(0.0, 1.0 - d / kRange), 0.7);
        return std::clamp(
            static_cast<int>(std::lround(base + std::normal_distribution<double>(0, kNoise)(m_random))), 0, 255);
    }

    // `listener` hears `speaker` with this LQI.
    void hear(size_t listener, size_t speaker, int lqi) { m_heard[listener][speaker] = lqi; }

    void linkRouters()
    {
        // Each unordered pair is visited once. The two directions get separate noise draws, so a
        // link can be kept one way and dropped the other.
        for (size_t i = 0; i < m_places.size(); ++i) {
            for (size_t j = i + 1; j < m_places.size(); ++j) {
                const double d = distance(m_places[i].at, m_places[j].at);
                if (!routes(i) || !routes(j) || d > kRange)
                    continue;
                if (const int lqi = lqiAt(d); lqi >= kWeakest)
                    hear(i, j, lqi);
                if (const int lqi = lqiAt(d); lqi >= kWeakest)
                    hear(j, i, lqi);
            }
        }
    }

    std::vector<bool> reachable() const
    {
        std::vector<bool> seen(m_places.size(), false);
        std::vector<size_t> queue { 0 };
        seen[0] = true;
        for (size_t k = 0; k < queue.size(); ++k) {
            for (size_t w = 0; w < m_places.size(); ++w) {
                // A link in either direction counts, so a one-way link still joins two parts.
                const bool linked = m_heard[queue[k]].count(w) || m_heard[w].count(queue[k]);
                if (linked && !seen[w]) {
                    seen[w] = true;
                    queue.push_back(w);
                }
            }
        }
        return seen;
    }

    void connectAll()
    {
        std::uniform_int_distribution<int> weak(20, 40);
        for (;;) {
            const std::vector<bool> seen = reachable();
            // best stays infinite when no routing node is left outside the coordinator's part.
            // That is the loop's only exit, and each pass adds at least one node to the part.
            double best = INFINITY;
            size_t from = 0, to = 0;
            for (size_t i = 0; i < m_places.size(); ++i)
                for (size_t j = 0; j < m_places.size(); ++j)
                    if (seen[i] && !seen[j] && routes(i) && routes(j)
                        && distance(m_places[i].at, m_places[j].at) < best) {
                        best = distance(m_places[i].at, m_places[j].at);
                        from = i;
                        to = j;
                    }
            if (!std::isfinite(best))
                return;
            // These LQIs are at least 20, so they never fall under kWeakest.
            hear(from, to, weak(m_random));
            hear(to, from, weak(m_random));
        }
    }

    void joinEndDevices()
    {
        for (size_t i = 0; i < m_places.size(); ++i) {
            if (routes(i))
                continue;
            // The search starts from the coordinator, which always routes. The strict comparison
            // keeps the earlier node on a tie.
            size_t parent = 0;
            for (size_t j = 0; j < m_places.size(); ++j)
                if (routes(j)
                    && distance(m_places[i].at, m_places[j].at) < distance(m_places[i].at, m_places[parent].at))
                    parent = j;
            const double d = distance(m_places[i].at, m_places[parent].at);
            // The floor of kWeakest keeps this link reported even beyond kRange, where lqiAt can
            // give 0.
            hear(parent, i, std::max(kWeakest, lqiAt(d)));
            hear(i, parent, std::max(kWeakest, lqiAt(d)));
        }
    }

    ScanNode reportOf(size_t i) const
    {
        ScanNode node { m_places[i].addr, static_cast<uint8_t>(m_places[i].kind), 0, {} };
        std::vector<std::pair<int, size_t>> heard;
        for (auto [speaker, lqi] : m_heard[i])
            heard.emplace_back(lqi, speaker);
        // The stable sort leaves entries of equal LQI in ascending speaker index, as the map gave
        // them. Truncation then keeps the strongest kTableSize entries.
        std::stable_sort(heard.begin(), heard.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        heard.resize(std::min(heard.size(), kTableSize));
        for (auto [lqi, speaker] : heard) {
            const uint16_t addr = m_places[speaker].addr;
            // The type comes from the address alone, so an end device that its parent lists is
            // reported with type Router.
            const auto type = addr == 0 ? NodeKind::Coordinator : NodeKind::Router;
            node.neighbours.push_back({ addr, static_cast<uint8_t>(type), static_cast<uint8_t>(lqi) });
        }
        return node;
    }

    GeneratedMesh report()
    {
        std::vector<size_t> order(m_places.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Places are pushed in the same shuffled order, so places[k] stays the position of
        // scan[k].
        std::shuffle(order.begin(), order.end(), m_random);
        GeneratedMesh mesh;
        for (size_t i : order) {
            mesh.scan.push_back(reportOf(i));
            mesh.places.push_back(m_places[i].at);
        }
        return mesh;
    }

    std::mt19937 m_random;
    std::vector<Place> m_places;
    std::vector<std::map<size_t, int>> m_heard; // per listener: speaker -> LQI
};

} // namespace

GeneratedMesh generateMesh(int nodeCount, uint32_t seed)
{
    // A count of zero or below still yields one node: the coordinator alone.
    return Builder(std::max(1, nodeCount), seed).build();
}
