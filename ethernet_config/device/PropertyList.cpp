/*
 * Keeps properties as a vector of pairs searched linearly, so the insertion order is preserved.
 * set only appends when no pair has that name, so it never creates duplicates.
 */
#include "device/PropertyList.h"

#include <algorithm>

namespace lansetup {

void PropertyList::set(const std::string& name, const std::string& value)
{
    for (auto& pair : m_pairs) {
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    }
    // Reached only when no pair has that name.
    m_pairs.emplace_back(name, value);
}

const PropertyList::Pair* PropertyList::find(const std::string& name) const
{
    auto it = std::find_if(m_pairs.begin(), m_pairs.end(), [&](const Pair& pair) { return pair.first == name; });
    return it == m_pairs.end() ? nullptr : &*it;
}

void PropertyList::remove(const std::string& name)
{
    auto it = std::find_if(m_pairs.begin(), m_pairs.end(), [&](const Pair& pair) { return pair.first == name; });
    if (it != m_pairs.end())
        m_pairs.erase(it);
}

} // namespace lansetup
