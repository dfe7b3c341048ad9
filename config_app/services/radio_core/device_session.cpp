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
