#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/Path.h>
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

class File {
public:
    explicit File(const char* path) : m_fd(open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return m_fd >= 0; }
    off_t size() const
    {
        struct stat st{};
        return fstat(m_fd, &st) == 0 ? st.st_size : -1;
    }
    bool read_at(void* out, size_t n, off_t offset) const
    {
        return pread(m_fd, out, n, offset) == static_cast<ssize_t>(n);
    }

private:
    int m_fd;
};

bool in_file(Elf64_Off offset, Elf64_Xword length, off_t file_size)
{
    return offset <= static_cast<Elf64_Off>(file_size) && length <= static_cast<Elf64_Off>(file_size) - offset;
}

// Reads the version section of a 64-bit little-endian ELF file; every offset is checked against
// the file, since the file may be anything a path names.
std::optional<std::vector<unsigned char>> read_version_section(const File& file, DWORD& error)
{
    error = ERROR_BAD_FORMAT;
    off_t file_size = file.size();
    Elf64_Ehdr eh{};
    if (file_size < static_cast<off_t>(sizeof eh) || !file.read_at(&eh, sizeof eh, 0))
        return std::nullopt;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!in_file(eh.e_shoff, sections.size() * sizeof(Elf64_Shdr), file_size) ||
        !file.read_at(sections.data(), sections.size() * sizeof(Elf64_Shdr), static_cast<off_t>(eh.e_shoff)))
        return std::nullopt;
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    if (names.sh_size > (1u << 20) || !in_file(names.sh_offset, names.sh_size, file_size))
        return std::nullopt;
    std::string name_table(names.sh_size, '\0');
    if (!file.read_at(name_table.data(), name_table.size(), static_cast<off_t>(names.sh_offset)))
        return std::nullopt;
    error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    for (const auto& s : sections) {
        if (s.sh_name >= name_table.size() || std::strcmp(name_table.c_str() + s.sh_name, kVersionSectionName) != 0)
            continue;
        if (s.sh_type != SHT_PROGBITS || s.sh_size < kVersionHeaderSize || s.sh_size > kMaxVersionBlockSize ||
            !in_file(s.sh_offset, s.sh_size, file_size))
            return std::nullopt;
        std::vector<unsigned char> block(s.sh_size);
        if (!file.read_at(block.data(), block.size(), static_cast<off_t>(s.sh_offset)))
            return std::nullopt;
        return block;
    }
    return std::nullopt;
}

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
    File file(linux_path->c_str());
    if (!file.is_open()) {
        SetLastError(Win32ErrorFromErrno(errno));
        return std::nullopt;
    }
    DWORD error = 0;
    auto block = read_version_section(file, error);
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
