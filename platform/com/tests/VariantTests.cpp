/*
 * Checks Variant and SafeArray behaviour. It covers a table of VariantChangeType conversions with
 * their results, reading through a VT_BYREF variant, copying and clearing, and the ownership and
 * locking of a byte array held in a variant. same compares two VARIANTs only for the few types the
 * table uses.
 */
#include <platform/com/SafeArray.h>
#include <platform/com/Variant.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace win;

namespace {

struct Conversion {
    const char* name;
    Variant from;
    VARTYPE to;
    HRESULT result;
    Variant expected;
};

// Different types never match, and any type other than empty, long, bool or BSTR compares unequal.
// BSTRs are compared by their stored lengths, so embedded zeros count.
bool same(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY: return true;
    case VT_I4: return a.lVal == b.lVal;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_BSTR: return Bstr(std::u16string_view(a.bstrVal, SysStringLen(a.bstrVal))).View() ==
                         std::u16string_view(b.bstrVal, SysStringLen(b.bstrVal));
    default: return false;
    }
}

TEST(Variant, ChangeTypeTable)
{
    // A failed conversion must leave the output VT_EMPTY, which is why expected is empty there.
    // "3000000000" exceeds LONG's limit of 2147483647 and overflows, while "4x" is a mismatch;
    // true becomes -1 as a number.
    const Conversion cases[] = {
        {"text to number", Variant(u"42"), VT_I4, S_OK, Variant(LONG{42})},
        {"negative text", Variant(u"-7"), VT_I4, S_OK, Variant(LONG{-7})},
        {"no number", Variant(u"4x"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {"too large", Variant(u"3000000000"), VT_I4, DISP_E_OVERFLOW, Variant()},
        {"number to text", Variant(LONG{-12}), VT_BSTR, S_OK, Variant(u"-12")},
        {"true to text", Variant(true), VT_BSTR, S_OK, Variant(u"True")},
        {"true to number", Variant(true), VT_I4, S_OK, Variant(LONG{-1})},
        {"number to bool", Variant(LONG{5}), VT_BOOL, S_OK, Variant(true)},
        {"empty to number", Variant(), VT_I4, S_OK, Variant(LONG{0})},
        {"empty to text", Variant(), VT_BSTR, S_OK, Variant(u"")},
        {"anything to empty", Variant(u"x"), VT_EMPTY, S_OK, Variant()},
        {"text to dispatch", Variant(u"x"), VT_DISPATCH, DISP_E_TYPEMISMATCH, Variant()},
    };
    for (const Conversion& c : cases) {
        Variant out;
        EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.result) << c.name;
        if (c.result == S_OK)
            EXPECT_TRUE(same(out, c.expected)) << c.name;
        else
            EXPECT_EQ(out.vt, VT_EMPTY) << c.name;
    }
}

TEST(Variant, ReadsThroughByReference)
{
    Variant inner(u"17");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    // The reference points at inner, and the conversion reads the text through it.
    ref.pvarVal = &inner;
    Variant out;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 17);
    // Clearing a reference frees nothing of what it points at.
    EXPECT_EQ(VariantClear(&ref), S_OK);
    EXPECT_EQ(inner.vt, VT_BSTR);
}

TEST(Variant, CopyDuplicatesTheText)
{
    Variant a(u"abc");
    Variant b = a;
    // Distinct pointers show the text was duplicated, not shared.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_TRUE(same(a, b));
    VARIANT bad;
    VariantInit(&bad);
    // A type value that no case knows, so clearing refuses it.
    bad.vt = 0x0FFE;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

// Post data: the variant owns its byte array, a copy is a copy, and a locked array stays.
TEST(Variant, ByteArrayIsOwnedCopiedAndLocked)
{
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_ARRAY | VT_UI1;
    a.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(a.parray, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a.parray, &data), S_OK);
    std::memcpy(data, "a=b", 3);
    // While SafeArrayAccessData holds the lock, the variant cannot be cleared. A second unaccess
    // finds no lock left to drop.
    EXPECT_EQ(VariantClear(&a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a.parray), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a.parray), E_UNEXPECTED);

    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // VariantCopy makes a new array holding the same three bytes.
    ASSERT_NE(b.parray, a.parray);
    EXPECT_EQ(b.parray->rgsabound[0].cElements, 3u);
    EXPECT_EQ(std::memcmp(b.parray->pvData, "a=b", 3), 0);
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(VariantClear(&b), S_OK);
    // A vector of BSTR is refused here.
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
}

} // namespace
