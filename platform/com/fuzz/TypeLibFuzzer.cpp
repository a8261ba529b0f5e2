// Feeds arbitrary bytes to the type-library reader, as a library file or a binary's section would
// bring them; bytes that begin as an ELF file are read as LoadTypeLib reads a binary, through its
// section. It must never crash; a library it takes must be written back to the very same bytes
// (the layout has one form for each library), and every question a host asks of it must be
// answered within its bounds.

#include <platform/com/TypeLib.h>
#include <platform/com/TypeLibData.h>
#include <platform/resources/FileSection.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace win;

namespace {

DWORD le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }

void AskMember(ITypeInfo* info, UINT index)
{
    FUNCDESC* desc = nullptr;
    if (FAILED(info->GetFuncDesc(index, &desc)))
        std::abort();
    BSTR names[8] = {};
    UINT count = 0;
    if (SUCCEEDED(info->GetNames(desc->memid, names, 8, &count))) {
        std::vector<LPOLESTR> asked(names, names + count);
        std::vector<MEMBERID> ids(count + 1);
        if (count)
            info->GetIDsOfNames(asked.data(), count, ids.data());
        for (UINT i = 0; i < count; ++i)
            SysFreeString(names[i]);
    }
    BSTR name = nullptr, doc = nullptr;
    if (SUCCEEDED(info->GetDocumentation(desc->memid, &name, &doc, nullptr, nullptr)))
        SysFreeString(name), SysFreeString(doc);
    info->ReleaseFuncDesc(desc);
}

void AskType(ITypeLib* library, UINT index)
{
    ComPtr<ITypeInfo> info;
    if (FAILED(library->GetTypeInfo(index, info.Put())))
        std::abort();
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)))
        std::abort();
    const GUID guid = attr->guid;
    const WORD members = attr->cFuncs, bases = attr->cImplTypes;
    info->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < members; ++i)
        AskMember(info.Get(), i);
    for (UINT i = 0; i < bases; ++i) {
        HREFTYPE ref = 0;
        int flags = 0;
        ComPtr<ITypeInfo> base;
        if (FAILED(info->GetRefTypeOfImplType(i, &ref)) || FAILED(info->GetImplTypeFlags(i, &flags)) ||
            FAILED(info->GetRefTypeInfo(ref, base.Put())))
            std::abort();
    }
    IID events{};
    DefaultSourceOf(info.Get(), &events);
    ComPtr<ITypeInfo> coclass;
    ClassInfoOf(library, guid, coclass.Put());
}

void AskLibrary(ITypeLib* library)
{
    TLIBATTR* attr = nullptr;
    if (FAILED(library->GetLibAttr(&attr)))
        std::abort();
    library->ReleaseTLibAttr(attr);
    const UINT types = library->GetTypeInfoCount();
    for (INT i = -1; i < static_cast<INT>(types); ++i) {
        BSTR name = nullptr, doc = nullptr;
        if (FAILED(library->GetDocumentation(i, &name, &doc, nullptr, nullptr)))
            std::abort();
        SysFreeString(name);
        SysFreeString(doc);
    }
    for (UINT i = 0; i < types; ++i)
        AskType(library, i);
}

void Check(const std::uint8_t* data, std::size_t size)
{
    auto library = ReadTypeLib(data, size);
    if (library) {
        if (WriteTypeLib(*library, le32(data + 8)) != std::vector<unsigned char>(data, data + size))
            std::abort();
        ComPtr<ITypeLib> object;
        if (FAILED(LoadTypeLibFromMemory(data, size, object.Put())))
            std::abort();
        AskLibrary(object.Get());
    }
    // The same bytes as a binary's section, where blocks follow one another.
    if (size >= kTypeLibHeaderSize) {
        auto found = FindTypeLib(data, size, le32(data + 8));
        if (library && !found)
            std::abort();
    }
}

// The bytes as a binary on disk: a file in memory, so that nothing is left behind.
void CheckBinary(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("typelib", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    DWORD error = 0;
    auto section = ReadFileSection(path.c_str(), ".zunt_typelib", kTypeLibHeaderSize, kMaxTypeLibSize, error);
    if (!section)
        return;
    if (section->size() < kTypeLibHeaderSize || section->size() > kMaxTypeLibSize || section->size() > size)
        std::abort();
    // The first library, and one no block has, which walks past every block.
    for (DWORD resource : {1u, 0xFFFFu}) {
        auto library = FindTypeLib(section->data(), section->size(), resource);
        ComPtr<ITypeLib> object;
        if (library && SUCCEEDED(TypeLibFromContents(std::move(*library), object.Put())))
            AskLibrary(object.Get());
    }
}

} // namespace

// The bytes as they came, and again with the total size they declare made true, so that a
// mutation that grows or shrinks a library still reaches the fields behind the header.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp(data, "\x7f" "ELF", 4) == 0)
        return CheckBinary(data, size), 0;
    Check(data, size);
    if (size >= kTypeLibHeaderSize) {
        std::vector<std::uint8_t> sized(data, data + size);
        for (int i = 0; i < 4; ++i)
            sized[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        Check(sized.data(), sized.size());
    }
    return 0;
}
