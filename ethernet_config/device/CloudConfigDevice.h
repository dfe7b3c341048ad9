#pragma once

#include "device/JsonConfigDevice.h"

namespace lansetup {

// A CAN FD gateway reached through the cloud library: a local BRIXAFDN or
// BRIXAFDN_400V object parses and builds the documents the cloud carries. Never
// found by a search; made with NX_AddDevice and connected with the cloud device id.
class CloudConfigDevice : public Device {
public:
    explicit CloudConfigDevice(uint8_t typeCode);
    ~CloudConfigDevice() override;

    bool ParseSearchedDevInfo(const uint8_t*, size_t, SearchInfo&) override { return false; }
    void ApplySearchInfo(const SearchInfo&) override { }
    bool Connect(const ConnectParams& params) override;
    bool IsConnected() const override;
    bool Disconnect() override;
    bool LoadInfo() override;
    bool SubmitModifiedInfo(const char* password) override;
    bool Reset(const char* password) override;
    bool FactoryReset(const char* password) override;
    bool Upgrade(
        const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue) override;
    bool ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override;
    bool GetProperty(const std::string& name, PropertyList::Pair& found) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    void ClearModified() override;
    void Stop() override;

    // The type code a cloud model name stands for (0 when unknown).
    static int typeOfModel(const std::string& model);

private:
    bool ready();
    bool cloud(int code) { return code == 0 ? true : fail(code); }
    // Reads one document: its length with `lengthCode`, then its text with `readCode`.
    bool readDocument(int lengthCode, int readCode, std::string& text);
    bool parseWithInner(const std::string& text, const char* what);

    std::unique_ptr<JsonConfigDevice> m_inner;
    void* m_handle = nullptr;
};

} // namespace lansetup
