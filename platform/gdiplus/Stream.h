#pragma once

// A minimal stream interface, enough for pictures loaded from memory blocks (resources) and
// for saving into memory. It follows the shape of the COM stream so that the COM component can
// take it over: reference counted, Read/Write/Seek with HRESULT results.

#include <platform/base/Errors.h>

namespace win {

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

class IStream {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // S_OK when all cb bytes were read, S_FALSE when the end came first.
    virtual HRESULT Read(void* buffer, ULONG cb, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG cb, ULONG* written) = 0;
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) = 0;

protected:
    virtual ~IStream() = default;
};

// A stream over a copy of the bytes, growing as it is written; one reference, freed by Release.
IStream* SHCreateMemStream(const BYTE* data, UINT size);

} // namespace win
