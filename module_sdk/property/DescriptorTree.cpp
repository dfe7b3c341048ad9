/*
 * Loads a device family's descriptor XML with pugixml and turns its elements into a tree of
 * DescriptorItem records, indexed by absolute path. load clears all state, parses the main file
 * and checks it, then follows the chain of files named by the "locale" attribute and each chained
 * file's "include" attribute. Next it builds items from the main document without recursion and
 * with a depth limit, and finally indexes them. The chained documents are only kept in
 * m_documents; items come from the main document alone. Under a property element, the "meta" child
 * becomes the Descriptor, and only children carrying a "case" attribute become items.
 */
#include "property/DescriptorTree.h"

#include <pugixml.hpp>

#include <climits>
#include <cstdlib>
#include <iostream>

namespace radiocore {

namespace {

// Text with no leading number gives 0, and so does empty text. strtod stops at the first character
// it cannot use, so "12.5kHz" gives 12.5.
double parseNumber(const char* text)
{
    char* end = nullptr;
    double value = std::strtod(text, &end);
    return end == text ? 0.0 : value;
}

// Each known child name sets one field, and unknown names are ignored. A repeated name overwrites
// the earlier value, except "options", whose entries accumulate. readonly and visible become true
// only for the exact text "true", so "True" or "1" gives false, even for visible, which defaults
// to true.
Descriptor parseMeta(const pugi::xml_node& meta)
{
    Descriptor d;
    for (pugi::xml_node child : meta.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string_view name = child.name();
        const char* text = child.text().get();
        if (name == "type")
            d.type = text;
        else if (name == "desc")
            d.desc = text;
        else if (name == "readonly")
            d.readonly = std::string_view(text) == "true";
        else if (name == "format")
            d.format = text;
        else if (name == "min")
            d.min = parseNumber(text);
        else if (name == "max")
            d.max = parseNumber(text);
        else if (name == "delta")
            d.delta = parseNumber(text);
        else if (name == "unit")
            d.unit = text;
        else if (name == "visible")
            d.visible = std::string_view(text) == "true";
        else if (name == "options") {
            d.editable = std::string_view(child.attribute("editable").value()) == "true";
            for (pugi::xml_node opt : child.children()) {
                if (opt.type() != pugi::node_element)
                    continue;
                // Each element under "options" becomes one Option built from its type, value and
                // desc attributes; a missing attribute gives an empty string.
                d.options.push_back(
                    { opt.attribute("type").value(), opt.attribute("value").value(), opt.attribute("desc").value() });
            }
        }
    }
    return d;
}

// Returns the last "value" child, or a null node when there is none. With two "value" children,
// the second one's text is used.
pugi::xml_node lastValueChild(const pugi::xml_node& element)
{
    pugi::xml_node last;
    for (pugi::xml_node child : element.children("value"))
        last = child;
    return last;
}

// The path joins the parent path and the name. The root is made with an empty parent, so it gets
// "/config" and its child gets "/config/basic". If an attribute name repeats, the later value
// wins.
DescriptorItem makeItem(const pugi::xml_node& element, const std::string& parentPath)
{
    DescriptorItem item;
    item.name = element.name();
    item.path = parentPath + "/" + item.name;
    for (pugi::xml_attribute a : element.attributes())
        item.attributes[a.name()] = a.value();
    return item;
}

// An element whose children are still to be made into items: walked (rule of
// plain elements) or parsed as a property element.
struct PendingElement {
    pugi::xml_node element;
    // The item whose children list receives this element's children.
    DescriptorItem* item;
    // True when the element's children are parsed by the property rules (meta, "case" filter).
    bool property;
    // The document element has depth 1, its children 2, and so on.
    size_t depth;
};

bool isElement(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element;
}

// Makes the items of one element's children. The item's child list is complete
// before the children are queued, so the pointers queued stay valid.
void expand(const PendingElement& p, std::vector<PendingElement>& queue)
{
    // Holds one flag per item appended, in the same order as the items.
    std::vector<bool> property;
    for (pugi::xml_node child : p.element.children()) {
        if (!isElement(child))
            continue;
        if (p.property && std::string_view(child.name()) == "meta") {
            p.item->descriptor = parseMeta(child);
            continue;
        }
        // A property element keeps only its children with a "case" attribute.
        if (p.property && *child.attribute("case").value() == '\0')
            continue;
        DescriptorItem item = makeItem(child, p.item->path);
        pugi::xml_node value = lastValueChild(child);
        if (value)
            item.text = value.text().get();
        // A child is parsed as a property element when it has a "value" child and its parent is
        // not one itself, so property elements never nest.
        property.push_back(value && !p.property);
        // push_back may reallocate the vector, so no pointer into children is taken until this
        // loop ends.
        p.item->children.push_back(std::move(item));
    }
    size_t k = 0;
    // Skips exactly the children the first loop skipped, so index k names the item made from the
    // same child. Changing one filter without the other would misalign them.
    for (pugi::xml_node child : p.element.children()) {
        if (!isElement(child) || (p.property && std::string_view(child.name()) == "meta")
            || (p.property && *child.attribute("case").value() == '\0'))
            continue;
        queue.push_back({ child, &p.item->children[k], property[k], p.depth + 1 });
        ++k;
    }
}

// Builds the items under the document element without recursion, so that a
// file of deeply nested elements cannot exhaust the stack.
bool buildItems(const pugi::xml_node& config, DescriptorItem& root, std::string* error)
{
    // The queue is used as a stack. The order in which elements are expanded does not matter,
    // because each item's slot is fixed before it is queued.
    std::vector<PendingElement> queue { { config, &root, false, 1 } };
    while (!queue.empty()) {
        PendingElement p = queue.back();
        queue.pop_back();
        // Every element is queued, leaves included, so any element at depth 33 fails the whole
        // build.
        if (p.depth > DescriptorTree::kMaxDepth) {
            if (error)
                *error = "elements nested more than " + std::to_string(DescriptorTree::kMaxDepth) + " levels deep";
            return false;
        }
        expand(p, queue);
    }
    return true;
}

// realpath resolves symlinks and "..". When it fails, for example on a missing file, the path is
// returned as given, so two spellings of that file compare different.
std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

} // namespace

std::string resolveRelative(const std::string& namingFile, const std::string& name)
{
    // Both a leading "/" and a drive form such as "C:x" count as absolute.
    bool absolute = (!name.empty() && name[0] == '/') || (name.size() >= 2 && name[1] == ':');
    if (absolute)
        return name;
    size_t slash = namingFile.find_last_of("/\\");
    if (slash == std::string::npos)
        return name;
    // For example, "dev/a.xml" naming "loc.xml" gives "dev/loc.xml". Both "/" and "\" count as
    // separators.
    return namingFile.substr(0, slash + 1) + name;
}

DescriptorTree::DescriptorTree() = default;
DescriptorTree::~DescriptorTree() = default;

bool DescriptorTree::load(const std::string& path, std::string* error)
{
    // Clearing first means a failed load leaves the tree empty, even after an earlier successful
    // load.
    m_documents.clear();
    m_root.reset();
    m_byPath.clear();

    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed = doc->load_file(path.c_str());
    if (!parsed) {
        if (error)
            *error = path + ": " + parsed.description();
        return false;
    }
    pugi::xml_node config = doc->document_element();
    if (std::string_view(config.name()) != "config" || !config.child("basic")) {
        if (error)
            *error = path + ": the document element must be <config> holding <basic>";
        return false;
    }
    // The main file is in the seen list, so a chain that leads back to it stops there.
    std::vector<std::string> seen { canonical(path) };
    const char* locale = config.attribute("locale").value();
    if (*locale != '\0' && !loadChain(resolveRelative(path, locale), "include", seen, error)) {
        // Drops the chain documents that were already read.
        m_documents.clear();
        return false;
    }

    auto root = std::make_unique<DescriptorItem>(makeItem(config, ""));
    std::string shape;
    if (!buildItems(config, *root, &shape)) {
        if (error)
            *error = path + ": " + shape;
        m_documents.clear();
        return false;
    }
    // The main document is stored after its chain documents.
    m_documents.push_back(std::move(doc));
    m_root = std::move(root);
    index(*m_root);
    return true;
}

bool DescriptorTree::loadChain(
    const std::string& path, const char* attribute, std::vector<std::string>& seen, std::string* error)
{
    // A loop is not an error: the chain is cut and loading carries on.
    std::string key = canonical(path);
    for (const auto& s : seen) {
        if (s == key) {
            // A chain that leads back to a file already read ends here.
            std::cerr << "descriptor chain loops at " << path << ", cut there\n";
            return true;
        }
    }
    seen.push_back(key);
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed = doc->load_file(path.c_str());
    if (!parsed) {
        if (error)
            *error = path + ": " + parsed.description();
        return false;
    }
    // The next name is read from the document element without checking that element's name.
    std::string next = doc->document_element().attribute(attribute).value();
    m_documents.push_back(std::move(doc));
    if (next.empty())
        return true;
    // The next name is resolved against the chained file that names it, not against the main file.
    return loadChain(resolveRelative(path, next), attribute, seen, error);
}

void DescriptorTree::index(const DescriptorItem& root)
{
    // Depth first, parents before children and children in order: the first
    // item of a path is the one a lookup finds.
    std::vector<const DescriptorItem*> pending { &root };
    while (!pending.empty()) {
        const DescriptorItem* item = pending.back();
        pending.pop_back();
        // emplace keeps an existing entry, so when two siblings share a name, the first one's
        // subtree answers lookups.
        m_byPath.emplace(item->path, item);
        // Children are pushed in reverse so that they pop in order.
        for (auto child = item->children.rbegin(); child != item->children.rend(); ++child)
            pending.push_back(&*child);
    }
}

const DescriptorItem* DescriptorTree::findItem(std::string_view path) const
{
    auto it = m_byPath.find(std::string(path));
    return it == m_byPath.end() ? nullptr : it->second;
}

const Descriptor* DescriptorTree::findProperty(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    // For example, "Channel" looks up "/config/basic/Channel". The result is null when that item
    // has no meta.
    const DescriptorItem* item = findItem("/config/basic/" + std::string(name));
    if (!item || !item->descriptor)
        return nullptr;
    return &*item->descriptor;
}

} // namespace radiocore
