#pragma once

#include <QString>

#include <mutex>
#include <set>

// Receives what a CObservable publishes.
class CObserver {
public:
    virtual ~CObserver() = default;
    virtual void OnUpdate(const QString& data) = 0;
};

// Publishes texts to a set of observers.
class CObservable {
public:
    virtual ~CObservable() = default;

    void Attach(CObserver* observer); // a null observer is ignored
    void Detach(CObserver* observer);
    void Notify(const QString& data);

private:
    std::mutex m_mutex; // guards m_observers
    std::set<CObserver*> m_observers;
};
