#pragma once

#include "json_object.h"

#include <algorithm>
#include <vector>

namespace radiosim {

// Applies {"0x0002": {...}, ...} of a `set` command to the remote modules with
// those addresses (modules[0] is the local module); `change(module, value,
// where)` changes one. Throws ScenarioError for an address nobody has.
template <typename Module, typename Change>
void changeRemotes(std::vector<Module>& modules, const Json::Value& remotes, Change change)
{
    if (remotes.isNull())
        return;
    JsonObject obj(remotes, "set.remotes");
    for (const auto& name : remotes.getMemberNames()) {
        std::string where = "set.remotes." + name;
        long long address = jsonNumber(Json::Value(name), where, 0, 0xFFFF);
        auto it
            = std::find_if(modules.begin() + 1, modules.end(), [&](const Module& m) { return m.address() == address; });
        if (it == modules.end())
            throw ScenarioError(where + ": no remote module has this address");
        change(*it, obj.take(name.c_str()), where);
    }
}

} // namespace radiosim
