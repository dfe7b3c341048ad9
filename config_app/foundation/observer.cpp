/*
 * Keeps a mutex-guarded set of observer pointers, so attaching the same observer twice registers
 * it once. Notify sends a text to a copy of that set taken under the lock.
 */
#include "foundation/observer.h"

#include <vector>

void CObservable::Attach(CObserver* observer)
{
    if (observer == nullptr)
        return;
    std::lock_guard lock(m_mutex);
    m_observers.insert(observer);
}

void CObservable::Detach(CObserver* observer)
{
    std::lock_guard lock(m_mutex);
    m_observers.erase(observer);
}

void CObservable::Notify(const QString& data)
{
    std::vector<CObserver*> observers;
    {
        // Observers may block (a delivery to the UI thread): call them unlocked.
        std::lock_guard lock(m_mutex);
        observers.assign(m_observers.begin(), m_observers.end());
    }
    for (CObserver* observer : observers)
        observer->OnUpdate(data);
}
