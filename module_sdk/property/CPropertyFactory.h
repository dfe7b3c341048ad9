#pragma once

#include "RadioCore.h"
#include "property/DescriptorTree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace radiocore {

// Copies text into a fixed NUL-terminated field, cutting it to fit.
void copyText(char* field, size_t fieldSize, std::string_view text);

// Holds a device family's descriptor tree and the device's property table, and
// converts between raw setting bytes and PropertyItem records.
class CPropertyFactory {
public:
    CPropertyFactory() = default;
    virtual ~CPropertyFactory() = default;
    CPropertyFactory(const CPropertyFactory&) = delete;
    CPropertyFactory& operator=(const CPropertyFactory&) = delete;

    // Reads a descriptor file (and its chain); false leaves no descriptors.
    bool LoadDescriptors(const std::string& path);
    // Uses descriptors read before (the devices of one family share them).
    void UseDescriptors(std::shared_ptr<const DescriptorTree> tree) { m_tree = std::move(tree); }
    const std::shared_ptr<const DescriptorTree>& descriptors() const { return m_tree; }
    const Descriptor* FindDescriptor(std::string_view name) const;

    // Fills `item` from the bytes of one setting. Never reads beyond raw.size();
    // false when the id has no descriptor or the bytes are too few.
    bool DecodeValue(PropertyItem& item, int id, std::span<const uint8_t> raw) const;
    // Writes the setting bytes for item's value into raw (its size is the field
    // length). False when the id has no descriptor or the value cannot be
    // converted; nothing is then written.
    bool EncodeValue(const PropertyItem& item, std::span<uint8_t> raw) const;

    // Property table, in ascending id order.
    void ClearProperties() { m_properties.clear(); }
    int PropertyCount() const { return static_cast<int>(m_properties.size()); }
    const PropertyItem* PropertyAt(int index) const;
    const PropertyItem* PropertyById(int id) const;
    void StoreProperty(const PropertyItem& item) { m_properties[item.id] = item; }

    // Decodes and stores in one step; false (nothing stored) when decoding fails.
    bool DecodeAndStore(int id, std::span<const uint8_t> raw);
    // Encodes the stored record of `id`; false when it is missing or unconvertible.
    bool EncodeStored(int id, std::span<uint8_t> raw) const;

    const std::string& descriptorError() const { return m_descriptorError; }

private:
    std::shared_ptr<const DescriptorTree> m_tree;
    std::map<int, PropertyItem> m_properties;
    std::string m_descriptorError;
};

} // namespace radiocore
