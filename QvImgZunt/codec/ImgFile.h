#pragma once

// Small helpers the decoders share: reading a file whole, little-endian fields, and the checked
// buffer allocation every decoder starts with.

#include <QvImgZunt/codec/ImageDecoders.h>

#include <cstddef>
#include <vector>

namespace imgcodec {

// The file's bytes, at most `limit` of them; FALSE when it cannot be opened or is larger.
win::BOOL ReadWholeFile(const char* path, std::size_t limit, std::vector<win::BYTE>& out);

inline unsigned ReadLe16(const win::BYTE* p) { return p[0] | (p[1] << 8); }
inline win::DWORD ReadLe32(const win::BYTE* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<win::DWORD>(p[3]) << 24);
}

// Calls the allocation callback for a capped size and checks the stride it chose; the buffer is
// zeroed so that rows a damaged file never reaches hold transparent black, not heap contents.
win::BYTE* AllocOutput(ImgAllocProc alloc, int width, int height, win::DWORD flags, int* stride);
// What a failing decoder does with the buffer it allocated: frees it, unless it is the caller's.
void DropOutput(win::BYTE* pixels, win::DWORD flags);

} // namespace imgcodec
