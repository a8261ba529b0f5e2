#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/Path.h>
#include <platform/resources/FileSection.h>
#include <platform/resources/Version.h>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

DWORD block_size(const unsigned char* block)
{
    DWORD size = 0;
    std::memcpy(&size, block + 4, 4);
    return size;
}

bool valid_block(const std::vector<unsigned char>& block)
{
    return std::memcmp(block.data(), "ZVER", 4) == 0 && block_size(block.data()) >= kVersionHeaderSize + 1 &&
           block_size(block.data()) <= block.size() && block[block_size(block.data()) - 1] == 0;
}

std::optional<std::vector<unsigned char>> load_block(LPCSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    auto linux_path = ToLinuxPath(path);
    if (!linux_path)
        return std::nullopt;
    DWORD error = 0;
    auto block = ReadFileSection(linux_path->c_str(), kVersionSectionName, kVersionHeaderSize, kMaxVersionBlockSize, error);
    if (block && !valid_block(*block)) {
        block.reset();
        error = ERROR_BAD_FORMAT;
    }
    if (!block)
        SetLastError(error);
    return block;
}

// Looks a key up among the block's texts; the block is valid, so every text ends within it.
const char* find_string(const unsigned char* block, std::string_view key)
{
    const char* p = reinterpret_cast<const char*>(block) + kVersionHeaderSize;
    const char* end = reinterpret_cast<const char*>(block) + block_size(block);
    while (p < end && *p) {
        const char* value = p + std::strlen(p) + 1;
        if (value >= end)
            return nullptr;
        if (EqualsNoCase(std::string_view(p), key))
            return value;
        p = value + std::strlen(value) + 1;
    }
    return nullptr;
}

} // namespace

DWORD GetFileVersionInfoSize(LPCSTR path, DWORD* handle)
{
    if (handle)
        *handle = 0;
    auto block = load_block(path);
    return block ? block_size(block->data()) : 0;
}

BOOL GetFileVersionInfo(LPCSTR path, DWORD, DWORD size, void* data)
{
    auto block = load_block(path);
    if (!block)
        return FALSE;
    if (!data || size < block_size(block->data())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block->data(), block_size(block->data()));
    return TRUE;
}

BOOL VerQueryValue(const void* block, LPCSTR sub_block, void** value, UINT* length)
{
    if (!block || !sub_block || !value || !length || std::memcmp(block, "ZVER", 4) != 0)
        return FALSE;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(block));
    std::string_view query(sub_block);
    if (query == "\\" || query.empty()) {
        *value = bytes + 8;
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (EqualsNoCase(query, "\\VarFileInfo\\Translation")) {
        *value = bytes + 8 + sizeof(VS_FIXEDFILEINFO);
        *length = 4;
        return TRUE;
    }
    constexpr std::string_view prefix = "\\StringFileInfo\\";
    if (query.size() <= prefix.size() || !EqualsNoCase(query.substr(0, prefix.size()), prefix))
        return FALSE;
    auto rest = query.substr(prefix.size());
    auto slash = rest.find('\\');
    if (slash == std::string_view::npos)
        return FALSE;
    const char* text = find_string(bytes, rest.substr(slash + 1));
    if (!text)
        return FALSE;
    *value = const_cast<char*>(text);
    *length = static_cast<UINT>(std::strlen(text) + 1);
    return TRUE;
}

} // namespace win
