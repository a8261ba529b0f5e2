#pragma once

// A control's persisted properties as a bag of named values: what a container keeps for a
// control on its page (the PARAM elements of an OBJECT tag) and hands back when it loads it
// again. Names compare without regard to case, as the page's attribute names do.

#include <platform/com/Variant.h>

#include <map>
#include <string>
#include <vector>

namespace fw {

// {55272A00-42CB-11CE-8135-00AA004BB851}
inline constexpr win::IID IID_IPropertyBag = {
    0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

class IPropertyBag : public win::IUnknown {
public:
    // E_INVALIDARG when the bag holds no value of that name; the error log is not kept here and
    // may be null.
    virtual win::HRESULT Read(const char16_t* name, win::VARIANT* value, win::IUnknown* error_log) = 0;
    virtual win::HRESULT Write(const char16_t* name, win::VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

// The bag a container (or a test) keeps: one owned copy per name, in the order first written.
class PropertyBag final : public IPropertyBag {
public:
    PropertyBag() = default;
    PropertyBag(const PropertyBag&) = delete;
    PropertyBag& operator=(const PropertyBag&) = delete;

    // The bag lives on its owner's stack or in its owner: references are counted, not owned.
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++m_references; }
    win::ULONG Release() override { return --m_references; }
    win::HRESULT Read(const char16_t* name, win::VARIANT* value, win::IUnknown* error_log) override;
    win::HRESULT Write(const char16_t* name, win::VARIANT* value) override;

    bool Has(const std::u16string& name) const;
    std::vector<std::u16string> Names() const;
    void Clear();

private:
    struct Entry {
        std::u16string name;
        win::Variant value;
    };
    Entry* find(const std::u16string& name);
    const Entry* find(const std::u16string& name) const;

    std::vector<Entry> m_entries;
    win::ULONG m_references = 1;
};

} // namespace fw
