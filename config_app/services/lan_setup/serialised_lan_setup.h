/*
 * Wraps another ILanSetupApi and sends every method but one through call, which holds the borrowed
 * CCallLock for exactly one forwarded call and returns its result. The lock is held by reference,
 * so it must outlive this object; CGatewaySession declares m_lock before m_api, so the lock is
 * built first and destroyed last. ExecCmd checks the command and skips the lock only for
 * NX_CMD_STOP.
 */
#pragma once

#include <mutex>

#include "services/call_lock.h"
#include "services/lan_setup/lan_setup_api.h"

// LanSetup as the program reaches it: each call under the gateway session's one
// lock, whichever thread makes it, except the stop command (NX_CMD_STOP), which
// ends an operation another thread runs and so never waits for the lock.
class CSerialisedLanSetup final : public ILanSetupApi {
public:
    CSerialisedLanSetup(ILanSetupApi& library, CCallLock& lock)
        : m_library(library)
        , m_lock(lock)
    {
    }

    int SearchDevice(int timeoutMs, const char* target) override
    {
        // Capturing by reference is enough because the lambda runs before call returns.
        return call([&] { return m_library.SearchDevice(timeoutMs, target); });
    }
    int GetDeviceCount() override
    {
        return call([&] { return m_library.GetDeviceCount(); });
    }
    NX_HANDLE GetDeviceAt(int index) override
    {
        return call([&] { return m_library.GetDeviceAt(index); });
    }
    int ClearDevice() override
    {
        return call([&] { return m_library.ClearDevice(); });
    }
    int LoadInfo(NX_HANDLE handle) override
    {
        return call([&] { return m_library.LoadInfo(handle); });
    }
    int GetProperty(NX_HANDLE handle, const char* name, PropertyRecord* record) override
    {
        return call([&] { return m_library.GetProperty(handle, name, record); });
    }
    int SetProperty(NX_HANDLE handle, const PropertyRecord* record) override
    {
        return call([&] { return m_library.SetProperty(handle, record); });
    }
    int SubmitInfo(NX_HANDLE handle, const char* password) override
    {
        return call([&] { return m_library.SubmitInfo(handle, password); });
    }
    int Reset(NX_HANDLE handle, const char* password) override
    {
        return call([&] { return m_library.Reset(handle, password); });
    }
    int FactoryReset(NX_HANDLE handle, const char* password) override
    {
        return call([&] { return m_library.FactoryReset(handle, password); });
    }
    int Upgrade(NX_HANDLE handle, const uint8_t* image, int length, const char* password, NX_ProgressCallback progress,
        int userValue) override
    {
        return call([&] { return m_library.Upgrade(handle, image, length, password, progress, userValue); });
    }
    int ExecCmd(
        int command, NX_HANDLE handle, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override
    {
        // The stop command ends an operation another thread runs under the lock.
        if (command == NX_CMD_STOP)
            return m_library.ExecCmd(command, handle, data, data2, arg1, arg2, arg3);
        // Every other command is serialised like the named methods.
        return call([&] { return m_library.ExecCmd(command, handle, data, data2, arg1, arg2, arg3); });
    }

private:
    // decltype(fn()) keeps each method's return type, int or NX_HANDLE, so one helper serves them
    // all. lock_guard uses CCallLock's lock and unlock, so a UI-thread caller keeps serving
    // deliveries while it waits, and the lock is released even if fn throws.
    template <class Fn> auto call(Fn&& fn) -> decltype(fn())
    {
        std::lock_guard guard(m_lock);
        return fn();
    }

    ILanSetupApi& m_library;
    CCallLock& m_lock;
};
