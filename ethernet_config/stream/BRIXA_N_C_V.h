#pragma once

#include "stream/StreamConfigDevice.h"

namespace lansetup {

// Classic CAN-Ethernet gateway with N CAN channels: one page holding a header and
// one block per channel. Firmware from V1.10 on adds a timed-send table to each
// block (not on the 8-channel model).
class BRIXA_N_C_V : public StreamConfigDevice {
public:
    BRIXA_N_C_V(uint8_t typeCode, int channels);

    int channels() const { return m_channels; }
    bool timerTable() const { return m_channels != 8 && m_layoutFlag; }

protected:
    std::vector<uint8_t> buildWriteRequest(uint8_t page) const override;
    std::vector<uint8_t> buildRestartRequest() const override { return restartRequest(); }
    std::vector<uint8_t> buildFactoryResetRequest() const override;
    bool adjustLayout(const std::string& firmware) override;
    void buildTables(PageLayout& layout) const override;
    int layoutKey() const override { return m_channels * 2 + (m_layoutFlag ? 1 : 0); }
    std::optional<std::pair<uint8_t, size_t>> writtenPage(const uint8_t* frame, size_t length) const override;

private:
    void addChannelBlock(PageLayout& layout, int channel, size_t start) const;

    int m_channels;
};

class BRIXA_C_V : public BRIXA_N_C_V {
public:
    explicit BRIXA_C_V(uint8_t typeCode)
        : BRIXA_N_C_V(typeCode, 1)
    {
    }
};

class BRIXA_2C_V : public BRIXA_N_C_V {
public:
    explicit BRIXA_2C_V(uint8_t typeCode)
        : BRIXA_N_C_V(typeCode, 2)
    {
    }
};

class BRIXA_4C_V : public BRIXA_N_C_V {
public:
    explicit BRIXA_4C_V(uint8_t typeCode)
        : BRIXA_N_C_V(typeCode, 4)
    {
    }
};

class BRIXA_8C_V : public BRIXA_N_C_V {
public:
    explicit BRIXA_8C_V(uint8_t typeCode)
        : BRIXA_N_C_V(typeCode, 8)
    {
    }
};

} // namespace lansetup
