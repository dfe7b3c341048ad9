#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace radiocore {

// How one property is shown and converted, from its "meta" element.
struct Descriptor {
    struct Option {
        std::string type;
        std::string value;
        std::string desc;
    };
    std::string type;
    std::string desc;
    bool readonly = false;
    std::string format;
    double min = 0;
    double max = 0;
    double delta = 0;
    std::string unit;
    bool visible = true;
    bool editable = false;
    std::vector<Option> options;
};

struct DescriptorItem {
    std::string name;
    std::string text;
    std::string path;
    std::map<std::string, std::string> attributes;
    std::vector<DescriptorItem> children;
    std::optional<Descriptor> descriptor;
};

// The parsed descriptor file of a device family, with the locale and include
// files it chains. Empty when any file of the chain failed to load.
class DescriptorTree {
public:
    // Real files nest about four levels; deeper files are refused.
    static constexpr size_t kMaxDepth = 32;

    DescriptorTree();
    ~DescriptorTree();
    DescriptorTree(const DescriptorTree&) = delete;
    DescriptorTree& operator=(const DescriptorTree&) = delete;

    // Reads the file and its chain. On failure the tree is left empty and
    // `error` says which file failed and why.
    bool load(const std::string& path, std::string* error = nullptr);
    bool empty() const { return !m_root; }

    // The item at this absolute path (first in depth-first order), or null.
    const DescriptorItem* findItem(std::string_view path) const;
    // The descriptor of the property element /config/basic/<name>, or null.
    const Descriptor* findProperty(std::string_view name) const;

    const DescriptorItem* root() const { return m_root.get(); }

private:
    bool loadChain(const std::string& path, const char* attribute, std::vector<std::string>& seen, std::string* error);
    void index(const DescriptorItem& item);

    std::vector<std::unique_ptr<pugi::xml_document>> m_documents;
    std::unique_ptr<DescriptorItem> m_root;
    std::unordered_map<std::string, const DescriptorItem*> m_byPath;
};

// Resolves a file name written in a descriptor or configuration file: absolute
// when it starts with "/" or its second character is ":", otherwise relative to
// the folder of the naming file.
std::string resolveRelative(const std::string& namingFile, const std::string& name);

} // namespace radiocore
