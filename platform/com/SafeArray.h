#pragma once

// One-dimensional SAFEARRAYs of bytes, the form a browser's post data takes in a VARIANT
// (VT_ARRAY | VT_UI1). Other element types and more dimensions are not there.

#include <platform/base/Types.h>

namespace win {

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

// Null for another element type than VT_UI1 or when memory runs out.
SAFEARRAY* SafeArrayCreateVector(USHORT vt, LONG lower_bound, ULONG elements);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// DISP_E_ARRAYISLOCKED while the data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A copy of the elements; null when array is null or memory runs out.
SAFEARRAY* SafeArrayCopyVector(const SAFEARRAY* array);

} // namespace win
