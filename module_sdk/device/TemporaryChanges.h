#pragma once

#include <functional>
#include <vector>

namespace radiocore {

// Temporary changes made to the local module for an operation (channel, air
// rate, send mode, destination, data mode), undone newest first.
class TemporaryChanges {
public:
    TemporaryChanges() = default;
    TemporaryChanges(const TemporaryChanges&) = delete;
    TemporaryChanges& operator=(const TemporaryChanges&) = delete;
    // Undoes what is left; the last error stays that of the failed step.
    ~TemporaryChanges();

    // Registers how to undo a change that was just tried: register it also
    // when the change failed, as it may have gone through in part.
    void add(std::function<bool()> undo) { m_undo.push_back(std::move(undo)); }
    // Undoes every change, newest first, also after a failed one; false when
    // any undo failed.
    bool undoAll();
    // Undoes every change after the main step. Its result stands, unless it
    // succeeded and an undo failed (then error 5 and `failure`); a failed step
    // (`failure`) keeps its own error.
    int finish(int result, int failure = 0);

private:
    std::vector<std::function<bool()>> m_undo;
};

} // namespace radiocore
