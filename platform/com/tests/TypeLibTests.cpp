/*
 * Checks the GadgetLib type library end to end: its attributes, members and coclass as ITypeInfo
 * reports them, loading it from the test program's own binary, from a file and from the registry,
 * and registering and unregistering it. The layers beneath are checked too: ReadTypeLib and
 * FindTypeLib on damaged or concatenated bytes, ParseDescription's line-numbered errors, a
 * DispatchObject that takes its member names from GadgetLib, and a ConnectionPoint's enumerators.
 * Gadgets, TypeOf and NamesOf wrap their calls in EXPECT, so a failed lookup is reported without
 * stopping the test. Tests that write files or registry keys first create a comtest::TempPrefix,
 * whose DriveC() directory is where C: paths resolve.
 */
#include "RecordingSink.h"
#include "TempPrefix.h"

#include <platform/com/tests/GadgetLib.h>
#include <platform/com/tlbgen/TypeLibDescription.h>

#include <platform/com/ConnectionPoint.h>
#include <platform/com/DispatchTable.h>
#include <platform/com/DispatchUnknown.h>
#include <platform/com/RegistryText.h>
#include <platform/com/TypeLibData.h>
#include <platform/resources/Resource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

using namespace win;

namespace {

ComPtr<ITypeLib> Gadgets()
{
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(LoadGadgetLib(lib.Put()), S_OK);
    return lib;
}

ComPtr<ITypeInfo> TypeOf(REFGUID guid)
{
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(GadgetLibTypeInfo(guid, info.Put()), S_OK);
    return info;
}

// Text adopts the BSTR, so each string a call returns should pass through it exactly once.
std::string Text(BSTR b) { return Bstr::Adopt(b).Utf8(); }

// GetNames lists the member's own name first, then its parameter names. At most 8 are read, and
// count says how many were filled.
std::vector<std::string> NamesOf(ITypeInfo* info, MEMBERID id)
{
    BSTR names[8] = {};
    UINT count = 0;
    EXPECT_EQ(info->GetNames(id, names, 8, &count), S_OK);
    std::vector<std::string> out;
    for (UINT i = 0; i < count; ++i)
        out.push_back(Text(names[i]));
    return out;
}

// The Windows path of this test program, which carries GadgetLib in its section.
std::string ProgramPath()
{
    char path[4096] = {};
    // readlink does not terminate the string, hence the length kept in n; a failure gives an empty
    // path. Example: /opt/t becomes Z:\opt\t.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string windows = "Z:" + std::string(path, n > 0 ? n : 0);
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

HRESULT LoadPath(const std::string& path, ComPtr<ITypeLib>& lib)
{
    // LoadTypeLib takes a UTF-16 path.
    return LoadTypeLib(ToUtf16Lossy(path).c_str(), lib.Put());
}

} // namespace

TEST(TypeLib, TheLibraryNamesItsVersionLocaleAndTypesAsDescribed)
{
    ComPtr<ITypeLib> lib = Gadgets();
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_GadgetLib);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 1);
    EXPECT_EQ(attr->lcid, 0x409u);
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 asks for the library's own name and help text.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(name), "GadgetLib");
    EXPECT_EQ(Text(doc), "Gadget 2.1 Type Library");

    ASSERT_EQ(lib->GetTypeInfoCount(), 3u);
    // Index order in the library is the coclass, then IGadget, then the event interface.
    const std::pair<GUID, TYPEKIND> kinds[] = {
        {CLSID_Gadget, TKIND_COCLASS}, {IID_IGadget, TKIND_DISPATCH}, {DIID__GadgetEvents, TKIND_DISPATCH}};
    for (UINT i = 0; i < 3; ++i) {
        TYPEKIND kind{};
        ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, kinds[i].second);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(kinds[i].first, info.Put()), S_OK);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->guid, kinds[i].first);
        info->ReleaseTypeAttr(type);
    }
    ComPtr<ITypeInfo> none;
    // An unknown GUID and an index past the last type are refused the same way.
    EXPECT_EQ(lib->GetTypeInfoOfGuid(GUID_NULL, none.Put()), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(lib->GetTypeInfo(3, none.Put()), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLib, MembersGiveTheirDispidsNamesAndArguments)
{
    ComPtr<ITypeInfo> info = TypeOf(IID_IGadget);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // Label get and put, Serial get, Add, Split.
    EXPECT_EQ(attr->cFuncs, 5);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    info->ReleaseTypeAttr(attr);

    EXPECT_EQ(NamesOf(info.Get(), DISPID_Add), (std::vector<std::string>{"Add", "first", "second"}));
    EXPECT_EQ(NamesOf(info.Get(), DISPID_Label), (std::vector<std::string>{"Label"}));
    BSTR names[1] = {};
    // count starts at a stray value so the test shows GetNames overwrites it. With room for one
    // name, only the member's own name comes back.
    UINT count = 9;
    EXPECT_EQ(info->GetNames(DISPID_Split, names, 1, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Text(names[0]), "Split");
    // 77 is no member of IGadget.
    EXPECT_EQ(info->GetNames(77, names, 1, &count), TYPE_E_ELEMENTNOTFOUND);

    // The member by any letter case, then its arguments by position.
    std::u16string split = u"sPLIT", tail = u"TAIL", text = u"text", wrong = u"middle";
    LPOLESTR asked[] = {split.data(), tail.data(), text.data(), wrong.data()};
    MEMBERID ids[4] = {};
    // One unknown name fails the whole call, yet the names that matched still get their ids and
    // the unknown one gets MEMBERID_NIL. Parameter ids are their positions: text is first, tail
    // third.
    EXPECT_EQ(info->GetIDsOfNames(asked, 4, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_Split);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], MEMBERID_NIL);

    FUNCDESC* desc = nullptr;
    // Index 4 is the fifth function, Split. Its third parameter is an out BSTR passed by
    // reference.
    ASSERT_EQ(info->GetFuncDesc(4, &desc), S_OK);
    EXPECT_EQ(desc->memid, DISPID_Split);
    EXPECT_EQ(desc->invkind, INVOKE_FUNC);
    ASSERT_EQ(desc->cParams, 3);
    EXPECT_EQ(desc->lprgelemdescParam[0].paramdesc.wParamFlags, PARAMFLAG_FIN);
    EXPECT_EQ(desc->lprgelemdescParam[2].paramdesc.wParamFlags, PARAMFLAG_FOUT);
    EXPECT_EQ(desc->lprgelemdescParam[2].tdesc.vt, VT_BSTR | VT_BYREF);
    info->ReleaseFuncDesc(desc);
    // With five functions, index 5 is past the end.
    EXPECT_EQ(info->GetFuncDesc(5, &desc), TYPE_E_ELEMENTNOTFOUND);

    BSTR doc = nullptr;
    ASSERT_EQ(info->GetDocumentation(DISPID_Add, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(doc), "method Add");
}

TEST(TypeLib, TheClassNamesItsDefaultSourceAndKeepsTheLibraryAlive)
{
    // Declared outside the block so it outlives the ITypeLib, which is released at the block's
    // end.
    ComPtr<ITypeInfo> coclass;
    {
        ComPtr<ITypeLib> lib = Gadgets();
        ASSERT_EQ(ClassInfoOf(lib.Get(), CLSID_Gadget, coclass.Put()), S_OK);
        ComPtr<ITypeInfo> not_a_class;
        // A GUID that names an interface is not a class.
        EXPECT_EQ(ClassInfoOf(lib.Get(), IID_IGadget, not_a_class.Put()), TYPE_E_ELEMENTNOTFOUND);
    }
    IID events{};
    ASSERT_EQ(DefaultSourceOf(coclass.Get(), &events), S_OK);
    EXPECT_EQ(events, DIID__GadgetEvents);
    int flags = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
    // Implemented type 0 is the default interface and type 1 is the event source.
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> source;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(1, &ref), S_OK);
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, source.Put()), S_OK);
    // The event's names: the member, then its two parameters.
    EXPECT_EQ(NamesOf(source.Get(), DISPID_Ticked), (std::vector<std::string>{"Ticked", "count", "label"}));
    ComPtr<ITypeLib> owner;
    UINT index = 9;
    ASSERT_EQ(source->GetContainingTypeLib(owner.Put(), &index), S_OK);
    // The source is the third type in the library, matching the order checked in the first test.
    EXPECT_EQ(index, 2u);
    // An interface has no source.
    ComPtr<ITypeInfo> interface_type = TypeOf(IID_IGadget);
    EXPECT_EQ(DefaultSourceOf(interface_type.Get(), &events), E_FAIL);
}

TEST(TypeLib, LoadsFromAFileFromABinaryAndFromTheRegistry)
{
    comtest::TempPrefix prefix;
    ComPtr<ITypeLib> lib;
    // The program carries the library as resource 1, which loads with or without an explicit \1.
    // Resource 2 does not exist.
    ASSERT_EQ(LoadPath(ProgramPath(), lib), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_GadgetLib);
    lib->ReleaseTLibAttr(attr);
    EXPECT_EQ(LoadPath(ProgramPath() + "\\1", lib), S_OK);
    EXPECT_EQ(LoadPath(ProgramPath() + "\\2", lib), TYPE_E_CANTLOADLIBRARY);
    // A path to no file gives a storage error, not a type library error.
    EXPECT_EQ(LoadPath("C:\\nowhere\\gadget.tlb", lib), STG_E_FILENOTFOUND);

    // A library file of its own, as the generator's bytes are.
    const auto bytes = WriteTypeLib(TypeLibContents{LIBID_GadgetLib, 3, 0, 0, u"FileLib", u"", {}});
    // The file is written under DriveC() in lower case and opened as C:\FILE.TLB, so path letter
    // case does not matter.
    std::ofstream(prefix.DriveC() + "/file.tlb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(LoadPath("C:\\FILE.TLB", lib), S_OK);
    BSTR name = nullptr;
    lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Text(name), "FileLib");

    // Not a library at all.
    std::ofstream(prefix.DriveC() + "/text.tlb") << "hello";
    // Plain text is not library bytes.
    EXPECT_EQ(LoadPath("C:\\text.tlb", lib), TYPE_E_CANTLOADLIBRARY);
}

TEST(TypeLib, RegistrationWritesTheLibraryAndItsInterfacesAndUndoesThem)
{
    comtest::TempPrefix prefix;
    ComPtr<ITypeLib> lib = Gadgets();
    const std::u16string path = ToUtf16Lossy(ProgramPath());
    // Registers with no help directory, pointing at the program path.
    ASSERT_EQ(RegisterTypeLib(lib.Get(), path.c_str(), nullptr), S_OK);
    const std::string key = "TypeLib\\" + GuidToString(LIBID_GadgetLib) + "\\2.1";
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, key, ""), "Gadget 2.1 Type Library");
    // The library's path is kept under its locale and the win32 platform.
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\409\\win32", ""), ProgramPath());
    for (const GUID& iid : {IID_IGadget, DIID__GadgetEvents}) {
        const std::string interface_key = "Interface\\" + GuidToString(iid);
        EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, interface_key + "\\TypeLib", ""), GuidToString(LIBID_GadgetLib));
        EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, interface_key + "\\TypeLib", "Version"), "2.1");
    }
    EXPECT_EQ(ReadRegistryText(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(IID_IGadget), ""), "IGadget");
    // The coclass is a type of the library but gets no Interface key.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(CLSID_Gadget)));

    // Only its own locale finds it (the neutral one would be found from any); another version does not.
    for (LCID lcid : {0x409u, 0x809u}) {
        ComPtr<ITypeLib> found;
        // 0x809 has no entry under the library, so only 0x409 succeeds.
        EXPECT_EQ(LoadRegTypeLib(LIBID_GadgetLib, 2, 1, lcid, found.Put()), lcid == 0x809 ? TYPE_E_LIBNOTREGISTERED : S_OK)
            << lcid;
    }
    ComPtr<ITypeLib> other;
    // Version 2.0 was never registered, only 2.1.
    EXPECT_EQ(LoadRegTypeLib(LIBID_GadgetLib, 2, 0, 0x409, other.Put()), TYPE_E_LIBNOTREGISTERED);

    // Unregistering the only version and locale removes the whole library key, along with both
    // Interface keys.
    ASSERT_EQ(UnRegisterTypeLib(LIBID_GadgetLib, 2, 1, 0x409, SYS_WIN32), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_GadgetLib)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(IID_IGadget)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Interface\\" + GuidToString(DIID__GadgetEvents)));
}

// Type library bytes come from files a path names; any damage is refused whole.
TEST(TypeLibData, DamagedBytesAreRefused)
{
    // Reads resource 1 of type TYPELIB from the module holding LoadGadgetLib. The bytes are copied
    // so that each damaged version starts from a fresh copy.
    HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(&LoadGadgetLib));
    HRSRC found = FindResource(module, MAKEINTRESOURCE(1), "TYPELIB");
    ASSERT_NE(found, nullptr);
    const auto* begin = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    const std::vector<unsigned char> good(begin, begin + SizeofResource(module, found));
    ASSERT_TRUE(ReadTypeLib(good.data(), good.size()));
    // Every cut, with the size field made to agree, so that the contents themselves run short.
    for (size_t n = kTypeLibHeaderSize; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + n);
        // The size field is two bytes, low byte at offset 4 and high at 5. For n = 300 they become
        // 44 and 1, so the header agrees with the shortened length and only the contents run
        // short.
        cut[4] = static_cast<unsigned char>(n), cut[5] = static_cast<unsigned char>(n >> 8);
        EXPECT_FALSE(ReadTypeLib(cut.data(), cut.size())) << n;
    }
    struct Damage {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    // Each damage works on its own copy of the good bytes. The trailing byte case raises the size
    // field too, so only the extra byte is at fault.
    const Damage damages[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"size larger than the bytes", [](auto& b) { b[4] += 1; }},
        {"layout", [](auto& b) { b[12] = 2; }},
        {"trailing byte", [](auto& b) { b.push_back(0), b[4] += 1; }},
        {"text not UTF-8", [](auto& b) { b[kTypeLibHeaderSize + 16 + 2 + 2 + 4 + 4] = 0xFF; }},
    };
    for (const Damage& d : damages) {
        std::vector<unsigned char> bytes = good;
        d.apply(bytes);
        EXPECT_FALSE(ReadTypeLib(bytes.data(), bytes.size())) << d.what;
    }
}

TEST(TypeLibData, ABaseMustNameATypeOfTheLibrary)
{
    TypeLibContents lib{LIBID_GadgetLib, 1, 0, 0, u"L", u"", {}};
    // A coclass whose single base points at index 0, a type that exists.
    lib.types.push_back(TypeLibType{TKIND_COCLASS, CLSID_Gadget, u"C", u"", 0, {}, {{0, IMPLTYPEFLAG_FDEFAULT}}});
    auto bytes = WriteTypeLib(lib);
    EXPECT_TRUE(ReadTypeLib(bytes.data(), bytes.size()));
    // With one type in the library, index 1 names nothing, and the whole library is refused.
    lib.types[0].bases[0].type = 1;
    bytes = WriteTypeLib(lib);
    EXPECT_FALSE(ReadTypeLib(bytes.data(), bytes.size()));
}

TEST(TypeLibData, BlocksOfASectionAreFoundByTheirNumber)
{
    TypeLibContents one{LIBID_GadgetLib, 1, 0, 0, u"One", u"", {}};
    TypeLibContents two{LIBID_GadgetLib, 1, 0, 0, u"Two", u"", {}};
    // Blocks numbered 1 and 2 with five zero bytes between them. FindTypeLib must step over the
    // gap to reach block 2.
    std::vector<unsigned char> section = WriteTypeLib(one, 1);
    section.insert(section.end(), 5, 0);
    const auto second = WriteTypeLib(two, 2);
    section.insert(section.end(), second.begin(), second.end());
    for (auto [resource, name] : {std::pair{1u, u"One"}, {2u, u"Two"}}) {
        auto found = FindTypeLib(section.data(), section.size(), resource);
        ASSERT_TRUE(found) << resource;
        EXPECT_EQ(found->name, name);
    }
    // No block has number 3.
    EXPECT_FALSE(FindTypeLib(section.data(), section.size(), 3));
    section[section.size() - second.size() + 4] = 0xFF; // the second block's size past the end
    // Once its size field is damaged, block 2 is not found.
    EXPECT_FALSE(FindTypeLib(section.data(), section.size(), 2));
}

TEST(TypeLibDescription, MistakesAreReportedWithTheirLine)
{
    const std::string library = "library L {6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E} 1.0\n";
    const std::string iface = "dispinterface I {1B2C3D4E-5F60-4172-8394-A5B6C7D8E9FA}\n";
    // Each message carries the line of the last token read when the mistake is seen. The unclosed
    // text is caught while splitting the text into tokens, before any parsing.
    const std::pair<std::string, std::string> cases[] = {
        {iface + "end\n", "line 2: no library declared"},
        {library + iface + "method 1 A ()\nmethod 1 A ()\nend\n", "line 4: DISPID 1 is given twice"},
        {library + "dispinterface I {1B2C3D4E}\nend\n", "line 2: \"{1B2C3D4E}\" is no {GUID}"},
        {library + iface + "method 1 A ()\nmethod 1 B ()\nend\n", "line 4: DISPID 1 has two names"},
        {library + iface + "method 1 A ()\nmethod 2 a ()\nend\n", "line 4: \"a\" has two DISPIDs"},
        {library + iface + "method 1 A (float x)\nend\n", "line 3: \"float\" is no type"},
        {library + iface + "property 1 A BSTR\n", "line 3: the description ends too soon"},
        {library + "coclass C {0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9}\ndefault source E\nend\n",
         "line 3: \"E\" is no dispinterface of the library"},
        {library + iface + "end\n" + iface + "end\n", "line 5: \"I\" is declared twice"},
        {library + "library help \"open\n", "line 2: a text without its closing quote"},
    };
    for (const auto& [text, message] : cases) {
        tlbgen::Description d;
        std::string error;
        // A fresh Description and error string per case, so one case's output cannot carry into
        // the next.
        EXPECT_FALSE(tlbgen::ParseDescription(text, d, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

namespace {

// An object that answers from its table and names its members from GadgetLib.
class Gadget final : public DispatchUnknown<DispatchObject<Gadget>> {
public:
    Gadget() : DispatchUnknown(1) {}
    // Supplies the IGadget type information through which GetTypeInfo and name lookup work.
    // Table() lists its members by DISPID alone.
    static HRESULT TypeInfo(ITypeInfo** info) { return GadgetLibTypeInfo(IID_IGadget, info); }
    static const DispatchTable<Gadget>& Table()
    {
        static const DispatchTable<Gadget> table{{
            {DISPID_Add, DISPATCH_METHOD,
             [](Gadget&, DispatchCall& call) {
                 LONG a = 0, b = 0;
                 // Either argument not being a long fails the call before any result is set.
                 if (FAILED(call.GetLong(0, a)) || FAILED(call.GetLong(1, b)))
                     return DISP_E_TYPEMISMATCH;
                 call.SetResult(a + b);
                 return S_OK;
             }},
        }};
        return table;
    }
};

} // namespace

TEST(DispatchObject, NamesMembersFromItsTypeInformation)
{
    Gadget* gadget = new Gadget;
    UINT count = 0;
    ASSERT_EQ(gadget->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(gadget->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, IID_IGadget);
    info->ReleaseTypeAttr(attr);
    // Only index 0 exists.
    EXPECT_EQ(gadget->GetTypeInfo(1, LOCALE_USER_DEFAULT, info.Put()), DISP_E_BADINDEX);

    Variant args[] = {Variant(LONG(2)), Variant(LONG(40))};
    Variant result;
    // "ADD" resolves through the type information regardless of letter case, and 2 + 40 gives 42.
    ASSERT_EQ(DispatchByName(gadget, u"ADD", DISPATCH_METHOD, args, 2, &result), S_OK);
    EXPECT_EQ(result.lVal, 42);
    // Subtract is not in the type information.
    EXPECT_EQ(DispatchByName(gadget, u"Subtract", DISPATCH_METHOD, args, 2, &result), DISP_E_UNKNOWNNAME);
    gadget->Release();
}

namespace {

// A container on the stack: its reference counting returns fixed values and changes nothing, and
// it offers no interfaces.
class Host final : public IConnectionPointContainer {
public:
    HRESULT QueryInterface(REFIID, void** object) override { return *object = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
};

// Drains the enumerator one connection at a time. Each fetched pUnk carries a reference, released
// here so the sinks' counts return to where they started.
std::vector<DWORD> CookiesOf(IEnumConnections* e)
{
    std::vector<DWORD> out;
    CONNECTDATA data{};
    while (e->Next(1, &data, nullptr) == S_OK) {
        out.push_back(data.dwCookie);
        data.pUnk->Release();
    }
    return out;
}

} // namespace

TEST(ConnectionPoint, EnumeratesItsSinksAsTheyStoodWhenAsked)
{
    Host host;
    comtest::RecordingSink a, b, c;
    {
        // The point lives in this block so that the sinks' counts can be checked after it and its
        // enumerators are gone.
        ConnectionPoint point(host, DIID__GadgetEvents);
        DWORD ca = 0, cb = 0, cc = 0;
        ASSERT_EQ(point.Advise(&a, &ca), S_OK);
        ASSERT_EQ(point.Advise(&b, &cb), S_OK);
        ComPtr<IEnumConnections> before;
        // Taken while only a and b are connected; the changes that follow must not show in it.
        ASSERT_EQ(point.EnumConnections(before.Put()), S_OK);
        ASSERT_EQ(point.Unadvise(ca), S_OK);
        ASSERT_EQ(point.Advise(&c, &cc), S_OK);
        // The enumerator keeps its sinks: a is still held.
        EXPECT_EQ(a.references, 2u);
        EXPECT_EQ(CookiesOf(before.Get()), (std::vector<DWORD>{ca, cb}));

        ComPtr<IEnumConnections> after;
        ASSERT_EQ(point.EnumConnections(after.Put()), S_OK);
        CONNECTDATA data[3] = {};
        ULONG fetched = 0;
        // Asking for three when two remain fills two and returns S_FALSE.
        EXPECT_EQ(after->Next(3, data, &fetched), S_FALSE);
        ASSERT_EQ(fetched, 2u);
        EXPECT_EQ(data[0].dwCookie, cb);
        EXPECT_EQ(data[1].dwCookie, cc);
        for (ULONG i = 0; i < fetched; ++i)
            data[i].pUnk->Release();
        ASSERT_EQ(after->Reset(), S_OK);
        // Reset then Skip(1) leaves the position just before cc, and Clone copies that position.
        ASSERT_EQ(after->Skip(1), S_OK);
        ComPtr<IEnumConnections> copy;
        ASSERT_EQ(after->Clone(copy.Put()), S_OK);
        EXPECT_EQ(CookiesOf(copy.Get()), (std::vector<DWORD>{cc}));
        // Skipping beyond the end reports S_FALSE.
        EXPECT_EQ(after->Skip(5), S_FALSE);
    }
    // With the point and every enumerator gone, each sink is back to the one reference its owner
    // holds.
    for (auto* sink : {&a, &b, &c})
        EXPECT_EQ(sink->references, 1u);
}
