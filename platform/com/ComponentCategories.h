#pragma once

// The component category manager's registry side, as its ICatRegister writes it:
//   Component Categories\{catid}     value "<lcid in hex>" = description
//   CLSID\{clsid}\Implemented Categories\{catid}
// Registering again rewrites the same keys, so a category is never listed twice.

#include <platform/com/Guid.h>

#include <string>
#include <vector>

namespace win {

// The longest description kept, in characters; longer ones are cut.
inline constexpr size_t kCategoryDescriptionLength = 127;

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    std::u16string description;
};

// S_OK, or E_FAIL when the registry could not be written.
HRESULT RegisterCategories(const std::vector<CATEGORYINFO>& categories);
HRESULT RegisterClassImplCategories(REFCLSID clsid, const std::vector<CATID>& categories);
HRESULT UnRegisterClassImplCategories(REFCLSID clsid, const std::vector<CATID>& categories);

// Whether the class says it implements the category.
bool IsClassOfCategory(REFCLSID clsid, REFGUID catid);

} // namespace win
