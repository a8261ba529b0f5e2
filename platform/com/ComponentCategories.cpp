/*
 * Writes and reads component-category registration under HKEY_CLASSES_ROOT: descriptions under the
 * categories key, one value per locale, and a subkey per category that a class implements. Each
 * function builds its key paths from GUID text and stops with E_FAIL at the first registry
 * failure, leaving earlier writes in place.
 */
#include <platform/com/ComponentCategories.h>

#include <platform/com/RegistryText.h>

#include <platform/base/Text.h>

#include <cstdio>

namespace win {
namespace {

const std::string kCategoriesKey = "Component Categories\\";

std::string implemented_key(REFCLSID clsid) { return "CLSID\\" + GuidToString(clsid) + "\\Implemented Categories"; }

// Names the value by the locale number in lowercase hex without padding, so 0x409 gives "409".
std::string lcid_name(LCID lcid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", lcid);
    return text;
}

} // namespace

HRESULT RegisterCategories(const std::vector<CATEGORYINFO>& categories)
{
    for (const CATEGORYINFO& c : categories) {
        // The cut counts UTF-16 units and is made before conversion to UTF-8.
        std::u16string description = c.description.substr(0, kCategoryDescriptionLength);
        if (!WriteRegistryText(HKEY_CLASSES_ROOT, kCategoriesKey + GuidToString(c.catid), lcid_name(c.lcid).c_str(),
                               FromUtf16Lossy(description)))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT RegisterClassImplCategories(REFCLSID clsid, const std::vector<CATID>& categories)
{
    for (const CATID& c : categories)
        if (!CreateRegistryKey(HKEY_CLASSES_ROOT, implemented_key(clsid) + "\\" + GuidToString(c)))
            return E_FAIL;
    return S_OK;
}

HRESULT UnRegisterClassImplCategories(REFCLSID clsid, const std::vector<CATID>& categories)
{
    for (const CATID& c : categories)
        if (!DeleteRegistryTree(HKEY_CLASSES_ROOT, implemented_key(clsid) + "\\" + GuidToString(c)))
            return E_FAIL;
    // The Implemented Categories key itself is removed only when nothing is left in it.
    DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, implemented_key(clsid));
    return S_OK;
}

bool IsClassOfCategory(REFCLSID clsid, REFGUID catid)
{
    return KeyExists(HKEY_CLASSES_ROOT, implemented_key(clsid) + "\\" + GuidToString(catid));
}

} // namespace win
