/*
 * Tests the table-driven IDispatch and the connection point through Joiner, a stack-held object
 * whose Join method and Title property are rows of a static DispatchTable keyed by DISPID, name
 * and flag. The tests call GetIDsOfNames, Invoke and DispatchByName directly and check each result
 * and each failure code. Tracked checks the reference counting DispatchUnknown supplies, and the
 * last test fires Joiner's events to two RecordingSink objects.
 */
#include "RecordingSink.h"

#include <platform/com/ConnectionPoint.h>
#include <platform/com/DispatchTable.h>
#include <platform/com/DispatchUnknown.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

const IID kEvents = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// Joins its three text arguments, in the order the caller wrote them, and reports the count of
// characters through an optional fourth, out argument; Title is a read-write property.
class Joiner final : public DispatchObject<Joiner>, public IConnectionPointContainer {
public:
    // Answers every IID, the container for IID_IConnectionPointContainer and IDispatch for
    // anything else, and takes a reference each time.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IConnectionPointContainer ? static_cast<void*>(static_cast<IConnectionPointContainer*>(this))
                                                       : static_cast<void*>(static_cast<IDispatch*>(this));
        AddRef();
        return S_OK;
    }
    // Counts only move; nothing is deleted, since every test holds its Joiner on the stack.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Hands out the one events point whatever IID is asked for, with a reference taken on the
    // Joiner.
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint** point) override
    {
        *point = &events;
        AddRef();
        return S_OK;
    }

    static const DispatchTable<Joiner>& Table()
    {
        // Built on the first call. Both Title rows share DISPID 8 and differ only in their flag,
        // so Invoke matches DISPID and flag together; that is why a property put on Join finds no
        // member.
        static const DispatchTable<Joiner> table{{
            {7, u"Join", DISPATCH_METHOD,
             [](Joiner&, DispatchCall& call) {
                 std::string a, b, c;
                 // Indices 0 to 2 follow the caller's order, the reversal of rgvarg being left to
                 // DispatchCall; a failed read returns its code at once.
                 for (auto [i, out] : {std::pair{0u, &a}, {1u, &b}, {2u, &c}})
                     if (HRESULT hr = call.GetUtf8(i, *out); FAILED(hr))
                         return hr;
                 std::string joined = a + b + c;
                 if (call.Count() > 3)
                     if (HRESULT hr = call.SetOut(3, Variant(static_cast<LONG>(joined.size()))); FAILED(hr))
                         return hr;
                 call.SetResultUtf8(joined);
                 return S_OK;
             }},
            {8, u"Title", DISPATCH_PROPERTYGET,
             [](Joiner& j, DispatchCall& call) {
                 call.SetResultUtf8(j.title);
                 return S_OK;
             }},
            {8, u"Title", DISPATCH_PROPERTYPUT, [](Joiner& j, DispatchCall& call) { return call.GetPutUtf8(j.title); }},
        }};
        return table;
    }

    ULONG references = 1;
    std::string title;
    ConnectionPoint events{*this, kEvents};
};

TEST(Dispatch, NamesAreFoundWithoutRegardToCase)
{
    Joiner j;
    for (const char16_t* name : {u"Join", u"JOIN", u"join"}) {
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = 0;
        // Matching ignores case, so all three spellings give DISPID 7.
        EXPECT_EQ(j.GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, 7);
    }
    std::u16string unknown = u"Split";
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    // An unknown name fails and still writes DISPID_UNKNOWN into the slot.
    EXPECT_EQ(j.GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(Dispatch, ArgumentsArriveReversedAndOutArgumentsAreWritten)
{
    Joiner j;
    // rgvarg[0] is the last argument: the out slot, then "c", "b", "a".
    Variant length;
    VARIANT args[4];
    VariantInit(&args[0]);
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &length;
    // a is an integer, so the result also shows GetUtf8 turning 1 into "1".
    Variant c(u"c"), b(u"b"), a(LONG{1});
    // Copies only the VARIANT fields: args owns nothing, and c, b and a free their strings, so
    // args is never cleared.
    args[1] = c;
    args[2] = b;
    args[3] = a;
    DISPPARAMS params{args, nullptr, 4, 0};
    Variant result;
    ASSERT_EQ(j.Invoke(7, GUID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr), S_OK);
    std::string text;
    ASSERT_TRUE(result.ToUtf8(text));
    EXPECT_EQ(text, "1bc");
    EXPECT_EQ(length.vt, VT_I4);
    // SetOut wrote VT_I4 3 through the by-reference slot.
    EXPECT_EQ(length.lVal, 3);
}

TEST(Dispatch, WrongCallsFailWithTheirCodes)
{
    Joiner j;
    Variant one(u"x");
    DISPPARAMS params{&one, nullptr, 1, 0};
    Variant result;
    // With one argument, Join's read of the second fails and its code comes back.
    EXPECT_EQ(j.Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(j.Invoke(99, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // Join is a method: a property put on it is no member.
    EXPECT_EQ(j.Invoke(7, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // An out slot that is not by reference cannot be written.
    Variant args[4] = {Variant(LONG{0}), Variant(u"c"), Variant(u"b"), Variant(u"a")};
    DISPPARAMS four{args, nullptr, 4, 0};
    // args[0] is VT_I4 by value, so SetOut fails and Join returns its code.
    EXPECT_EQ(j.Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, &four, &result, nullptr, nullptr), DISP_E_TYPEMISMATCH);
}

TEST(Dispatch, PropertyPutAndGetByName)
{
    Joiner j;
    Variant value(u"제목");
    // The lower-case name still finds Title.
    ASSERT_EQ(DispatchByName(&j, u"title", DISPATCH_PROPERTYPUT, &value, 1, nullptr), S_OK);
    Variant result;
    ASSERT_EQ(DispatchByName(&j, u"TITLE", DISPATCH_PROPERTYGET, nullptr, 0, &result), S_OK);
    std::string text;
    ASSERT_TRUE(result.ToUtf8(text));
    EXPECT_EQ(text, "제목");
}

// A table-less object that notes when it goes.
class Tracked final : public DispatchUnknown<> {
public:
    explicit Tracked(bool& gone) : gone_(gone) {}
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

private:
    // Private, so only the last Release can end the object.
    ~Tracked() override { gone_ = true; }
    bool& gone_;
};

TEST(DispatchUnknown, AnswersItsTwoInterfacesAndGoesWithTheLastReference)
{
    bool gone = false;
    auto* object = new Tracked(gone);
    struct Case {
        const IID& iid;
        HRESULT expected;
    };
    const Case cases[] = {{IID_IUnknown, S_OK},
                          {IID_IDispatch, S_OK},
                          {IID_IConnectionPointContainer, E_NOINTERFACE},
                          {kEvents, E_NOINTERFACE}};
    for (const Case& c : cases) {
        // Pre-set to non-null so the check sees a failed query clear it.
        void* out = &gone;
        EXPECT_EQ(object->QueryInterface(c.iid, &out), c.expected);
        EXPECT_EQ(out, c.expected == S_OK ? static_cast<void*>(static_cast<IDispatch*>(object)) : nullptr);
    }
    // Fails before any reference is taken, so the counts below are unchanged.
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
    // The maker's reference and the two the successful queries handed out.
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(gone);
}

TEST(ConnectionPoint, FiresToEverySinkInOrderUntilUnadvised)
{
    Joiner j;
    comtest::RecordingSink first, second;
    DWORD a = 0, b = 0;
    ASSERT_EQ(j.events.Advise(&first, &a), S_OK);
    ASSERT_EQ(j.events.Advise(&second, &b), S_OK);
    EXPECT_NE(a, b);
    // RecordingSink keeps the written order, so "x" comes first and the integer 2 as "2".
    j.events.Fire(3, {Variant(u"x"), Variant(LONG{2})});
    ASSERT_EQ(j.events.Unadvise(a), S_OK);
    EXPECT_EQ(j.events.Unadvise(a), CONNECT_E_NOCONNECTION);
    // Only second is still advised, so first keeps one call and second gets two.
    j.events.Fire(4, {});
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0].id, 3);
    EXPECT_EQ(first.calls[0].args, (std::vector<std::string>{"x", "2"}));
    ASSERT_EQ(second.calls.size(), 2u);
    EXPECT_EQ(second.calls[1].id, 4);
    // Unadvise gave back the reference Advise took on first.
    EXPECT_EQ(first.references, 1u);
    ASSERT_EQ(j.events.Unadvise(b), S_OK);
    EXPECT_EQ(second.references, 1u);
}

} // namespace
