/*
 * Implements the byte-vector SAFEARRAY: creation allocates the header and zeroed data, access and
 * unaccess raise and lower cLocks, destroy refuses while cLocks is nonzero, and copy builds a new
 * vector with the same bounds and bytes. Each SafeArrayAccessData must be paired with
 * SafeArrayUnaccessData before SafeArrayDestroy frees anything.
 */
#include <platform/com/SafeArray.h>

#include <platform/com/ComErrors.h>
#include <platform/com/Variant.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace win {

SAFEARRAY* SafeArrayCreateVector(USHORT vt, LONG lower_bound, ULONG elements)
{
    // Only VT_UI1 is built, so cbElements is 1 and the byte count equals the element count.
    if (vt != VT_UI1)
        return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY{};
    if (!array)
        return nullptr;
    // One byte more than asked, so that an empty array still has data to access.
    array->pvData = std::calloc(elements + 1, 1);
    if (!array->pvData) {
        delete array;
        return nullptr;
    }
    array->cDims = 1;
    array->cbElements = 1;
    array->rgsabound[0] = {elements, lower_bound};
    return array;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // Each access must be matched by one unaccess before destroy will succeed.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    delete array;
    return S_OK;
}

SAFEARRAY* SafeArrayCopyVector(const SAFEARRAY* array)
{
    if (!array)
        return nullptr;
    // The copy starts with no locks, whatever cLocks the source holds.
    SAFEARRAY* copy = SafeArrayCreateVector(VT_UI1, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    if (copy)
        std::memcpy(copy->pvData, array->pvData, array->rgsabound[0].cElements);
    return copy;
}

} // namespace win
