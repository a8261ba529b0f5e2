/*
 * Serves a type library held in memory: TypeLibObject owns the parsed TypeLibContents and one
 * TypeInfoObject per type, built once in its constructor, and each ITypeInfo answers from that
 * shared contents by its index. The type objects keep no count of their own and forward AddRef and
 * Release to the library, so the library and all its types are freed together when the last
 * reference to any of them goes. Attribute and function descriptions are heap copies that the
 * caller frees through the matching Release method. The free functions build a library from bytes,
 * then look up a class and its default event interface.
 */
#include <platform/com/TypeLib.h>

#include <platform/com/TypeLibData.h>

#include <platform/base/Text.h>

#include <atomic>
#include <memory>
#include <new>

namespace win {
namespace {

class TypeLibObject;

// Length-counted, so an embedded zero in the text is kept; null means the allocation failed.
BSTR bstr_of(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Fills the out texts that were asked for; E_OUTOFMEMORY when one could not be made.
HRESULT documentation(const std::u16string& name, const std::u16string& help, BSTR* out_name, BSTR* out_doc,
                      DWORD* context, BSTR* file)
{
    // Context and file are always cleared, as these libraries carry no help context or help file.
    if (context)
        *context = 0;
    if (file)
        *file = nullptr;
    if (out_name && !(*out_name = bstr_of(name)))
        return E_OUTOFMEMORY;
    // When the doc text fails, the name already made is freed so the caller gets no half-filled
    // result.
    if (out_doc && !(*out_doc = bstr_of(help))) {
        if (out_name)
            SysFreeString(*out_name), *out_name = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// One type of a library. It lives inside its library and shares the library's count, so that a
// type handed out keeps the whole library, and its other types, alive.
class TypeInfoObject final : public ITypeInfo {
public:
    // Holds a plain reference to its library: the library's infos_ owns this object and outlives
    // it.
    TypeInfoObject(TypeLibObject& library, UINT index) : library_(library), index_(index) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_ITypeInfo)
            return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** attr) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override;
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* type) override;
    HRESULT GetImplTypeFlags(UINT index, int* flags) override;
    HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** info) override;
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* context, BSTR* file) override;
    HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
    // GetTypeAttr allocates a single object with new, so a plain delete frees it.
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
    void ReleaseFuncDesc(FUNCDESC* desc) override
    {
        // The parameter array was made with new[] in GetFuncDesc, so it is freed with delete[]
        // before the descriptor.
        if (desc)
            delete[] desc->lprgelemdescParam;
        delete desc;
    }

private:
    const TypeLibType& type() const;
    const TypeLibMember* member(MEMBERID id) const;

    TypeLibObject& library_;
    UINT index_;
};

class TypeLibObject final : public ITypeLib {
public:
    explicit TypeLibObject(TypeLibContents contents) : contents_(std::move(contents))
    {
        // One info per type, in the same order, so index i of infos_ and of contents_.types name
        // the same type.
        for (UINT i = 0; i < contents_.types.size(); ++i)
            infos_.push_back(std::make_unique<TypeInfoObject>(*this, i));
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_ITypeLib)
            return *object = nullptr, E_NOINTERFACE;
        *object = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        // Type infos forward here, so this one count covers the library and all its types;
        // reaching zero deletes the infos with the library.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(infos_.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index >= infos_.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *info = infos_[index].get();
        AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override
    {
        if (!kind)
            return E_POINTER;
        if (index >= infos_.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *kind = static_cast<TYPEKIND>(contents_.types[index].kind);
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        // The first type with a matching GUID is returned; a later type with the same GUID is
        // never found.
        for (UINT i = 0; i < contents_.types.size(); ++i)
            if (contents_.types[i].guid == guid)
                return GetTypeInfo(i, info);
        *info = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attr) override
    {
        if (!attr)
            return E_POINTER;
        *attr = new (std::nothrow)
            TLIBATTR{contents_.guid, contents_.locale, SYS_WIN32, contents_.major, contents_.minor, 0};
        return *attr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* context, BSTR* file) override
    {
        // -1 is the library itself; any other negative index, or one past the last type, is
        // TYPE_E_ELEMENTNOTFOUND.
        if (index == -1)
            return documentation(contents_.name, contents_.help, name, doc, context, file);
        if (index < 0 || static_cast<size_t>(index) >= contents_.types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const TypeLibType& t = contents_.types[index];
        return documentation(t.name, t.help, name, doc, context, file);
    }
    void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

    const TypeLibContents& Contents() const { return contents_; }

private:
    // Private, so the object ends only through Release.
    ~TypeLibObject() = default;

    TypeLibContents contents_;
    std::vector<std::unique_ptr<TypeInfoObject>> infos_;
    // Starts at 1 for the reference TypeLibFromContents hands to its caller.
    std::atomic<ULONG> references_{1};
};

ULONG TypeInfoObject::AddRef() { return library_.AddRef(); }
ULONG TypeInfoObject::Release() { return library_.Release(); }
// index_ was in range when the info was made, and nothing shown changes the contents afterwards,
// so no bounds check is made.
const TypeLibType& TypeInfoObject::type() const { return library_.Contents().types[index_]; }

// Linear search by DISPID; when a property's get and put share one id, the first listed is
// returned.
const TypeLibMember* TypeInfoObject::member(MEMBERID id) const
{
    for (const TypeLibMember& m : type().members)
        if (m.id == id)
            return &m;
    return nullptr;
}

HRESULT TypeInfoObject::GetTypeAttr(TYPEATTR** attr)
{
    if (!attr)
        return E_POINTER;
    const TypeLibType& t = type();
    const TypeLibContents& lib = library_.Contents();
    *attr = new (std::nothrow) TYPEATTR{};
    if (!*attr)
        return E_OUTOFMEMORY;
    **attr = TYPEATTR{t.guid, lib.locale, MEMBERID_NIL, MEMBERID_NIL, 0, static_cast<TYPEKIND>(t.kind),
                      static_cast<WORD>(t.members.size()), 0, static_cast<WORD>(t.bases.size()), 0, 8, t.flags,
                      lib.major, lib.minor};
    return S_OK;
}

HRESULT TypeInfoObject::GetFuncDesc(UINT index, FUNCDESC** desc)
{
    if (!desc)
        return E_POINTER;
    *desc = nullptr;
    const TypeLibType& t = type();
    if (index >= t.members.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const TypeLibMember& m = t.members[index];
    // One spare element so a member without parameters still gets an array for delete[].
    std::unique_ptr<ELEMDESC[]> params(new (std::nothrow) ELEMDESC[m.params.size() + 1]);
    auto* out = new (std::nothrow) FUNCDESC{};
    // On failure the unique_ptr frees params and out is deleted here.
    if (!params || !out)
        return delete out, E_OUTOFMEMORY;
    for (size_t i = 0; i < m.params.size(); ++i)
        params[i] = ELEMDESC{{m.params[i].type}, {m.params[i].flags}};
    *out = FUNCDESC{m.id, params.release(), FUNC_DISPATCH, static_cast<INVOKEKIND>(m.invoke), CC_STDCALL,
                    static_cast<SHORT>(m.params.size()), 0, 0, ELEMDESC{{m.result}, {PARAMFLAG_NONE}}, 0};
    *desc = out;
    return S_OK;
}

HRESULT TypeInfoObject::GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count)
{
    if (!names || !count)
        return E_POINTER;
    *count = 0;
    const TypeLibMember* m = member(id);
    if (!m)
        return TYPE_E_ELEMENTNOTFOUND;
    // A property's get and put share one DISPID; the names are the member's, and the put form's
    // one parameter is its value, which has no name of its own.
    std::vector<const std::u16string*> all{&m->name};
    if (m->invoke != INVOKE_PROPERTYPUT)
        for (const TypeLibParam& p : m->params)
            all.push_back(&p.name);
    for (const std::u16string* text : all) {
        // Stopping at max is no error: a member with two parameters and max 2 yields its own name
        // and the first parameter's.
        if (*count == max)
            break;
        if (!(names[*count] = bstr_of(*text))) {
            // On a failed allocation every name written so far is freed and count returns to 0.
            while (*count > 0)
                SysFreeString(names[--*count]);
            return E_OUTOFMEMORY;
        }
        ++*count;
    }
    return S_OK;
}

HRESULT TypeInfoObject::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return E_INVALIDARG;
    // Every slot starts as MEMBERID_NIL, so a name left unmatched reads as unknown.
    for (UINT i = 0; i < count; ++i)
        ids[i] = MEMBERID_NIL;
    // A null name is compared as empty text.
    const std::u16string_view wanted = names[0] ? names[0] : u"";
    const TypeLibMember* found = nullptr;
    for (const TypeLibMember& m : type().members)
        if (EqualsNoCase(m.name, wanted)) {
            found = &m;
            break;
        }
    if (!found)
        return DISP_E_UNKNOWNNAME;
    ids[0] = found->id;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        const std::u16string_view param = names[i] ? names[i] : u"";
        for (size_t p = 0; p < found->params.size(); ++p)
            if (EqualsNoCase(found->params[p].name, param))
                ids[i] = static_cast<MEMBERID>(p);
        // An unmatched parameter does not stop the rest from being resolved; the error is reported
        // once all are tried.
        if (ids[i] == MEMBERID_NIL)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TypeInfoObject::GetRefTypeOfImplType(UINT index, HREFTYPE* ref)
{
    if (!ref)
        return E_POINTER;
    if (index >= type().bases.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *ref = type().bases[index].type;
    return S_OK;
}

HRESULT TypeInfoObject::GetImplTypeFlags(UINT index, int* flags)
{
    if (!flags)
        return E_POINTER;
    if (index >= type().bases.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *flags = static_cast<int>(type().bases[index].flags);
    return S_OK;
}

// An HREFTYPE here is a type index, so it resolves through the library's GetTypeInfo and shares
// its range check.
HRESULT TypeInfoObject::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) { return library_.GetTypeInfo(ref, info); }

HRESULT TypeInfoObject::GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* context, BSTR* file)
{
    // MEMBERID_NIL asks about the type itself; any other id is looked up among its members.
    if (id == MEMBERID_NIL)
        return documentation(type().name, type().help, name, doc, context, file);
    const TypeLibMember* m = member(id);
    return m ? documentation(m->name, m->help, name, doc, context, file) : TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfoObject::GetContainingTypeLib(ITypeLib** library, UINT* index)
{
    if (!library)
        return E_POINTER;
    *library = &library_;
    // The caller receives a reference to the library, which it must release; index is optional.
    library_.AddRef();
    if (index)
        *index = index_;
    return S_OK;
}

} // namespace

HRESULT TypeLibFromContents(TypeLibContents contents, ITypeLib** library)
{
    if (!library)
        return E_POINTER;
    *library = new (std::nothrow) TypeLibObject(std::move(contents));
    // The new object's count already holds the one reference given to the caller.
    return *library ? S_OK : E_OUTOFMEMORY;
}

HRESULT LoadTypeLibFromMemory(const void* bytes, size_t size, ITypeLib** library)
{
    if (!library)
        return E_POINTER;
    *library = nullptr;
    auto contents = ReadTypeLib(static_cast<const unsigned char*>(bytes), size);
    // Any failure to parse the bytes becomes TYPE_E_CANTLOADLIBRARY.
    return contents ? TypeLibFromContents(std::move(*contents), library) : TYPE_E_CANTLOADLIBRARY;
}

HRESULT ClassInfoOf(ITypeLib* library, REFCLSID clsid, ITypeInfo** info)
{
    if (!library || !info)
        return E_POINTER;
    // The type is found by GUID, then checked to be a coclass; each failure after the lookup
    // releases the info and nulls it, so the caller owns nothing.
    HRESULT hr = library->GetTypeInfoOfGuid(clsid, info);
    if (FAILED(hr))
        return hr;
    TYPEATTR* attr = nullptr;
    if (FAILED((*info)->GetTypeAttr(&attr)))
        return (*info)->Release(), *info = nullptr, E_FAIL;
    const bool coclass = attr->typekind == TKIND_COCLASS;
    (*info)->ReleaseTypeAttr(attr);
    if (!coclass)
        return (*info)->Release(), *info = nullptr, TYPE_E_ELEMENTNOTFOUND;
    return S_OK;
}

HRESULT DefaultSourceOf(ITypeInfo* coclass, IID* events)
{
    if (!coclass || !events)
        return E_POINTER;
    *events = GUID_NULL;
    TYPEATTR* attr = nullptr;
    if (FAILED(coclass->GetTypeAttr(&attr)))
        return E_FAIL;
    // A type that is not a coclass is treated as having no bases, which ends in E_FAIL.
    const WORD bases = attr->typekind == TKIND_COCLASS ? attr->cImplTypes : 0;
    coclass->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < bases; ++i) {
        int flags = 0;
        HREFTYPE ref = 0;
        ComPtr<ITypeInfo> source;
        // Only a base flagged both default and source qualifies: flags 0x3 do, 0x2 (source alone)
        // do not. A failing step moves on to the next base.
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)) ||
            (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) ||
            FAILED(coclass->GetRefTypeOfImplType(i, &ref)) || FAILED(coclass->GetRefTypeInfo(ref, source.Put())) ||
            FAILED(source->GetTypeAttr(&attr)))
            continue;
        *events = attr->guid;
        source->ReleaseTypeAttr(attr);
        return S_OK;
    }
    // No base of the class is its default source.
    return E_FAIL;
}

} // namespace win
