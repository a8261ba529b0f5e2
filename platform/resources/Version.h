#pragma once

// Version resources. Each of our binaries carries one block in its own ELF section, so that
// GetFileVersionInfo reads it from the file without loading the file (the installer compares the
// versions of files it has not loaded); the same block is the module's RT_VERSION resource 1.
//
// The block is ours, not the Windows layout: "ZVER", its total size, VS_FIXEDFILEINFO as Windows
// defines it, the translation word, then key and value texts, each ending in a zero byte, closed by
// an empty key. VerQueryValue answers the queries Windows code makes of it.

#include <platform/base/Types.h>

#include <array>

namespace win {

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;
// Korean, code page 949: the translation our binaries declare.
inline constexpr DWORD kVersionTranslation = 0x03B50412;

inline constexpr char kVersionSectionName[] = ".zunt_version";
inline constexpr size_t kVersionHeaderSize = 4 + 4 + sizeof(VS_FIXEDFILEINFO) + 4;
// A version block larger than this is not one of ours.
inline constexpr size_t kMaxVersionBlockSize = 64 * 1024;

// Size of the version block of the file at a Windows path, 0 with ERROR_RESOURCE_TYPE_NOT_FOUND when it has none (or
// ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT). handle is set to 0, as on Windows.
DWORD GetFileVersionInfoSize(LPCSTR path, DWORD* handle);
BOOL GetFileVersionInfo(LPCSTR path, DWORD handle, DWORD size, void* data);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the translation word,
// "\StringFileInfo\<language and code page>\<key>" a text and its length with the terminator.
BOOL VerQueryValue(const void* block, LPCSTR sub_block, void** value, UINT* length);

namespace detail {

constexpr void put_dword(unsigned char* out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace detail

// Builds a version block at compile time; strings holds "key\0value\0...key\0value\0" and its
// implicit final zero closes the list.
template<size_t N>
constexpr std::array<unsigned char, kVersionHeaderSize + N> MakeVersionBlock(WORD a, WORD b, WORD c, WORD d,
                                                                           DWORD file_type, const char (&strings)[N])
{
    std::array<unsigned char, kVersionHeaderSize + N> block{};
    block[0] = 'Z';
    block[1] = 'V';
    block[2] = 'E';
    block[3] = 'R';
    const DWORD ms = (DWORD(a) << 16) | b;
    const DWORD ls = (DWORD(c) << 16) | d;
    const DWORD fixed[13] = {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, ms, ls, ms, ls, 0x3F, 0, VOS_NT_WINDOWS32,
                             file_type, 0, 0, 0};
    detail::put_dword(&block[4], static_cast<DWORD>(block.size()));
    for (int i = 0; i < 13; ++i)
        detail::put_dword(&block[8 + 4 * i], fixed[i]);
    detail::put_dword(&block[8 + sizeof(VS_FIXEDFILEINFO)], kVersionTranslation);
    for (size_t i = 0; i < N; ++i)
        block[kVersionHeaderSize + i] = static_cast<unsigned char>(strings[i]);
    return block;
}

} // namespace win
