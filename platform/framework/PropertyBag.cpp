/*
 * Stores named VARIANTs in insertion order behind IPropertyBag, so Names lists them in the order
 * first written. Names match without regard to case, and Write replaces an existing entry or
 * appends a new one.
 */
#include <platform/framework/PropertyBag.h>

#include <platform/base/Text.h>

#include <algorithm>

namespace fw {

using namespace win;

HRESULT PropertyBag::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IPropertyBag)
        return *object = nullptr, E_NOINTERFACE;
    *object = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
}

PropertyBag::Entry* PropertyBag::find(const std::u16string& name)
{
    // A linear search ignoring case, so "_extentx" finds an entry written as "_ExtentX".
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return EqualsNoCase(e.name, name); });
    return it == m_entries.end() ? nullptr : &*it;
}

const PropertyBag::Entry* PropertyBag::find(const std::u16string& name) const
{
    return const_cast<PropertyBag*>(this)->find(name);
}

HRESULT PropertyBag::Read(const char16_t* name, VARIANT* value, IUnknown*)
{
    if (!name || !value)
        return E_POINTER;
    const Entry* entry = find(name);
    // An unknown name is E_INVALIDARG, which PropExchange's read takes as a missing value, falling
    // back to the default.
    if (!entry)
        return E_INVALIDARG;
    // The caller's variant is cleared first so its old contents are released before the copy.
    VariantClear(value);
    return VariantCopy(value, &entry->value);
}

HRESULT PropertyBag::Write(const char16_t* name, VARIANT* value)
{
    if (!name || !value)
        return E_POINTER;
    Variant copy;
    // VariantCopyInd follows a by-reference variant, so the bag keeps the value itself, not a
    // reference into the caller's storage.
    if (HRESULT hr = VariantCopyInd(&copy, value); FAILED(hr))
        return hr;
    if (Entry* entry = find(name))
        entry->value = copy;
    else
        m_entries.push_back({name, copy});
    return S_OK;
}

bool PropertyBag::Has(const std::u16string& name) const { return find(name) != nullptr; }

std::vector<std::u16string> PropertyBag::Names() const
{
    std::vector<std::u16string> names;
    for (const Entry& e : m_entries)
        names.push_back(e.name);
    return names;
}

void PropertyBag::Clear() { m_entries.clear(); }

} // namespace fw
