/*
 * Runs the registered undo steps newest first and, where a step failed, keeps that step's last
 * error rather than one left by an undo.
 */
#include "device/TemporaryChanges.h"

#include "RadioCore.h"
#include "api/LastError.h"

namespace radiocore {

bool TemporaryChanges::undoAll()
{
    bool ok = true;
    while (!m_undo.empty()) {
        std::function<bool()> undo = std::move(m_undo.back());
        m_undo.pop_back();
        // undo() comes before && so that a failed undo never skips the undos still left.
        ok = undo() && ok;
    }
    return ok;
}

int TemporaryChanges::finish(int result, int failure)
{
    int error = lastError();
    bool undone = undoAll();
    if (result == failure) {
        setLastError(error);
        return failure;
    }
    if (!undone) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return failure;
    }
    return result;
}

TemporaryChanges::~TemporaryChanges()
{
    if (m_undo.empty())
        return;
    int error = lastError();
    undoAll();
    setLastError(error);
}

} // namespace radiocore
