#include <platform/base/Errors.h>
#include <platform/resources/FileSection.h>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

std::optional<std::vector<unsigned char>> ReadFileSection(const char* path, const char* section, size_t least,
                                                          size_t most, DWORD& error)
{
    File file(path);
    if (!file.is_open()) {
        error = Win32ErrorFromErrno(errno);
        return std::nullopt;
    }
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
        if (s.sh_name >= name_table.size() || std::strcmp(name_table.c_str() + s.sh_name, section) != 0)
            continue;
        if (s.sh_type != SHT_PROGBITS || s.sh_size < least || s.sh_size > most ||
            !in_file(s.sh_offset, s.sh_size, file_size))
            return std::nullopt;
        std::vector<unsigned char> block(s.sh_size);
        if (!file.read_at(block.data(), block.size(), static_cast<off_t>(s.sh_offset)))
            return std::nullopt;
        return block;
    }
    return std::nullopt;
}

} // namespace win
