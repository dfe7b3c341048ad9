#pragma once

#include "device/JsonConfigDevice.h"

namespace lansetup {

// 2-channel CAN FD gateway.
class BRIXAFDN : public JsonConfigDevice {
public:
    explicit BRIXAFDN(uint8_t typeCode);

    bool ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override;

protected:
    // Commands 2 to 5, shared with the 4-channel gateway.
    bool logAndDataCommand(int command, void* data);
    // Reads the 8/0 data document and takes the cloud state out of it.
    bool queryDeviceData(int* state);
    virtual bool cloudState(const Json::Value& root, int& state) const;
    virtual const char* dataOwner() const { return "BRIXAFDN::ParseDevDataJson"; }
};

// 4-channel CAN FD gateway: reads a base information document before the
// configuration, upgrades after a password check, and has service commands.
class BRIXAFDN_400V : public BRIXAFDN {
public:
    explicit BRIXAFDN_400V(uint8_t typeCode);

    bool Upgrade(
        const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue) override;
    bool ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override;

protected:
    bool preLoad() override;
    bool cloudState(const Json::Value& root, int& state) const override;
    const char* dataOwner() const override { return "BRIXAFDN_400V::ParseDevDataJson"; }

private:
    bool serviceCommand(int command, void* data, void* data2);
};

} // namespace lansetup
