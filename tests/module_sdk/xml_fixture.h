/*
 * Creates a uniquely named folder under the system temp directory with mkdtemp, lets a test write
 * named files into it (creating any subfolders the name contains), and deletes the whole tree when
 * the object is destroyed.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A temporary folder for XML files a test writes; removed afterwards.
class XmlFixtureDir {
public:
    XmlFixtureDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "radiocore-xml-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        // When mkdtemp fails the test records a failure and the path stays empty.
        m_dir = made ? made : "";
    }
    ~XmlFixtureDir() { std::filesystem::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& text) const
    {
        std::filesystem::path path = std::filesystem::path(m_dir) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    const std::string& path() const { return m_dir; }

private:
    std::string m_dir;
};
