#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lansetup {

// Ordered (name, value) pairs; names compare exactly, the first match wins.
class PropertyList {
public:
    using Pair = std::pair<std::string, std::string>;

    // Replaces the value of the first pair with that name, or appends a pair.
    void set(const std::string& name, const std::string& value);
    const Pair* find(const std::string& name) const;
    // Removes the first pair with that name.
    void remove(const std::string& name);
    void clear() { m_pairs.clear(); }
    bool empty() const { return m_pairs.empty(); }
    size_t size() const { return m_pairs.size(); }
    const std::vector<Pair>& pairs() const { return m_pairs; }

private:
    std::vector<Pair> m_pairs;
};

} // namespace lansetup
