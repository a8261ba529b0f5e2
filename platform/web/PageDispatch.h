#pragma once

// The base of the dispatch objects a page session makes itself (elements, collections, event
// sinks). Inside the web engine only.

#include <platform/com/DispatchUnknown.h>

namespace win::web {

// The page's own dispatch objects: counted, each starting with the one reference its maker hands
// on, and without type information.
class PageDispatch : public DispatchUnknown<> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
};

} // namespace win::web
