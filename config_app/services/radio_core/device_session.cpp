/*
 * The lists pointer and the loaded-handle set have separate mutexes, so neither waits on the other
 * or on the call lock. SetLists swaps the pointer, so earlier holders keep their snapshot. It also
 * turns null into an empty CModuleLists, so Lists never returns null.
 */
#include "services/radio_core/device_session.h"

CDeviceSession::CDeviceSession(IRadioCoreApi& library, CUiDispatcher* ui)
    : m_lock(ui)
    , m_api(library, m_lock)
    , m_lists(std::make_shared<CModuleLists>())
{
}

std::shared_ptr<const CModuleLists> CDeviceSession::Lists() const
{
    std::lock_guard lock(m_listsMutex);
    return m_lists;
}

void CDeviceSession::SetLists(std::shared_ptr<const CModuleLists> lists)
{
    std::lock_guard lock(m_listsMutex);
    m_lists = lists ? std::move(lists) : std::make_shared<CModuleLists>();
}

void CDeviceSession::SetLinkOpen(bool open)
{
    m_linkOpen.store(open);
    if (!open)
        ForgetLoadedExcept(-1);
}

void CDeviceSession::MarkLoaded(int handle)
{
    std::lock_guard lock(m_loadedMutex);
    m_loaded.insert(handle);
}

bool CDeviceSession::WasLoaded(int handle) const
{
    std::lock_guard lock(m_loadedMutex);
    return m_loaded.count(handle) != 0;
}

void CDeviceSession::ForgetLoaded(int handle)
{
    std::lock_guard lock(m_loadedMutex);
    m_loaded.erase(handle);
}

void CDeviceSession::ForgetLoadedExcept(int keep)
{
    std::lock_guard lock(m_loadedMutex);
    // With {2, 5} and keep 5 the set ends as {5}; with keep 7 it ends empty.
    const bool kept = m_loaded.count(keep) != 0;
    m_loaded.clear();
    if (kept)
        m_loaded.insert(keep);
}
