/*
 * Stands in for the LanSetup library in tests. Each device is an entry of `devices`, and its
 * handle is that entry's address, so every call finds its device by casting the handle back.
 * LoadInfo and SubmitInfo take their results from per-device queues, front first, and fall back to
 * 0 once a queue is empty. SetProperty only stages a change in `modified`. SubmitInfo logs the
 * submit, applies the staged values to properties that already exist only when the result is 0,
 * and then clears the stage.
 */
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "services/lan_setup/lan_setup_api.h"

// A scripted LanSetup: listed devices with their properties, queued results per
// call, and a record of what was set and submitted.
class FakeLanSetup : public ILanSetupApi {
public:
    // One scripted device: the properties it reports, the results it will give, and a record of
    // what the code under test set, submitted and reset on it.
    struct Device {
        std::map<std::string, std::string> props;
        // Consumed by LoadInfo through pop, so results {5, 0} give 5, then 0, then 0 for every
        // later load.
        std::deque<int> loadResults; // front first; 0 once empty
        std::deque<int> submitResults;
        std::vector<std::pair<std::string, std::string>> modified; // since the last submit
        // Each submit: the password and what it carried.
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> submits;
        int loads = 0;
        int resultOfReset = 0;
        std::vector<std::string> resets, factoryResets;
    };

    std::vector<Device> devices;
    // Hides trailing devices. With 3 devices and listed = 1, GetDeviceCount gives 1 and
    // GetDeviceAt(1) gives nullptr.
    int listed = -1; // devices listed so far (-1: all)
    int searchResult = 0;
    std::vector<std::string> searchTargets;
    std::vector<std::pair<int, std::string>> commands; // ExecCmd: command, data text
    std::vector<uint8_t> upgradeImage;
    std::string upgradePassword;
    int upgradeResult = 0;

    // Handles point into `devices`, so the vector must not grow after handles are taken, because
    // reallocation moves the entries. at() throws for an index past the end.
    NX_HANDLE Handle(size_t index) { return &devices.at(index); }
    Device& Of(NX_HANDLE handle) { return *static_cast<Device*>(handle); }

    int SearchDevice(int, const char* target) override
    {
        searchTargets.emplace_back(target != nullptr ? target : "");
        return searchResult;
    }
    int GetDeviceCount() override { return listed < 0 ? static_cast<int>(devices.size()) : listed; }
    NX_HANDLE GetDeviceAt(int index) override
    {
        // The bounds follow GetDeviceCount, so `listed` decides which indices resolve. Any other
        // index gives nullptr instead of the exception from at().
        return index >= 0 && index < GetDeviceCount() ? Handle(static_cast<size_t>(index)) : nullptr;
    }
    int ClearDevice() override { return 0; }
    int LoadInfo(NX_HANDLE handle) override
    {
        Device& device = Of(handle);
        ++device.loads;
        return pop(device.loadResults);
    }
    int GetProperty(NX_HANDLE handle, const char* name, PropertyRecord* record) override
    {
        const auto& props = Of(handle).props;
        const auto found = props.find(name);
        if (found == props.end())
            return NX_RESULT_NO_PROPERTY;
        *record = {};
        // Copies at most one byte less than each buffer and relies on the zeroing above for the
        // terminator, so long text is cut short.
        found->second.copy(record->value, sizeof(record->value) - 1);
        std::string(name).copy(record->name, sizeof(record->name) - 1);
        return 0;
    }
    int SetProperty(NX_HANDLE handle, const PropertyRecord* record) override
    {
        Of(handle).modified.emplace_back(record->name, record->value);
        return 0;
    }
    int SubmitInfo(NX_HANDLE handle, const char* password) override
    {
        Device& device = Of(handle);
        const int result = pop(device.submitResults);
        // The submit is logged with its staged changes whatever the result, so tests can check
        // what a failed submit carried.
        device.submits.emplace_back(password, device.modified);
        // Only a 0 result applies the changes. Names the device never had are dropped, not added.
        if (result == 0)
            for (const auto& [name, value] : device.modified)
                if (device.props.count(name) != 0)
                    device.props[name] = value;
        device.modified.clear();
        return result;
    }
    int Reset(NX_HANDLE handle, const char* password) override
    {
        Of(handle).resets.emplace_back(password);
        // Reset and FactoryReset share one scripted result.
        return Of(handle).resultOfReset;
    }
    int FactoryReset(NX_HANDLE handle, const char* password) override
    {
        Of(handle).factoryResets.emplace_back(password);
        return Of(handle).resultOfReset;
    }
    int Upgrade(NX_HANDLE, const uint8_t* image, int length, const char* password, NX_ProgressCallback progress,
        int userValue) override
    {
        upgradeImage.assign(image, image + length);
        upgradePassword = password;
        // Reports a single step at 50 so tests can see the callback and its user value pass
        // through.
        if (progress != nullptr)
            progress(userValue, 50.0F);
        return upgradeResult;
    }
    int ExecCmd(int command, NX_HANDLE, void* data, void*, intptr_t, intptr_t, intptr_t) override
    {
        commands.emplace_back(command, data != nullptr ? static_cast<const char*>(data) : "");
        return 0;
    }

private:
    // Serves both result queues. An empty queue reads as 0.
    static int pop(std::deque<int>& results)
    {
        if (results.empty())
            return 0;
        const int result = results.front();
        results.pop_front();
        return result;
    }
};
