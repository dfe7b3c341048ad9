#pragma once

// Helpers shared by the LoRa, TRM57x and transfer tests against radiosim.
#include "radiosim_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace e2e {

using Bytes = std::vector<uint8_t>;

inline bool contains(const std::vector<std::string>& frames, const std::string& prefix)
{
    return std::any_of(frames.begin(), frames.end(), [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
}

inline size_t indexOf(const std::vector<std::string>& frames, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i].rfind(prefix, 0) == 0)
            return i;
    return frames.size();
}

// The frames that start with one of the prefixes, in order.
inline std::vector<std::string> only(const std::vector<std::string>& frames, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> out;
    for (const std::string& f : frames)
        if (std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return f.rfind(p, 0) == 0; }))
            out.push_back(f);
    return out;
}

inline Bytes pattern(size_t size, uint8_t seed = 3)
{
    Bytes b(size);
    uint32_t x = seed * 2654435761u;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

// A fault radiosim applies once, the call it breaks and the error it must give.
struct FaultCase {
    const char* fault;
    int (*call)();
    int error;
};

// Runs each call under its fault; afterwards the device must load again.
class FaultTableTest : public RadioSimTest {
protected:
    void expectFaults(std::initializer_list<FaultCase> cases, int handle)
    {
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(c.fault);
            fault(std::string(c.fault) + ":once");
            EXPECT_EQ(c.call(), 0);
            EXPECT_EQ(QVWL_GetLastError(), c.error);
            fault("none");
            ASSERT_EQ(QVWL_LoadInfo(handle), 1) << QVWL_GetLastError();
        }
    }
};

// A folder of its own for the files of one test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        m_path = std::filesystem::temp_directory_path()
            / ("radiocore-transfer-" + std::to_string(getpid()) + "-" + std::to_string(s_count++));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    std::string write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }

    static Bytes read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
    static inline int s_count = 0;
};

// Progress reports of the transfer exports (the callback is a plain function).
class Progress {
public:
    static void record(uint32_t bits)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_values.push_back(std::bit_cast<float>(bits));
    }
    static std::vector<float> take()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        std::vector<float> out;
        out.swap(s_values);
        return out;
    }

private:
    static inline std::mutex s_mutex;
    static inline std::vector<float> s_values;
};

} // namespace e2e
