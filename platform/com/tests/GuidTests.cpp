/*
 * Checks GUID text conversion both ways, the refusal of malformed texts, the BSTR length prefix
 * with embedded zeros, and the Bstr wrapper's UTF-8 conversion.
 */
#include <platform/com/Bstr.h>
#include <platform/com/ComErrors.h>
#include <platform/com/Guid.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

constexpr GUID kSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

TEST(Guid, TextFormRoundTrips)
{
    OLECHAR text[kGuidStringLength];
    // The count includes the terminating zero, so a buffer one shorter gets 0 below.
    ASSERT_EQ(StringFromGUID2(kSafeForScripting, text, kGuidStringLength), kGuidStringLength);
    EXPECT_EQ(std::u16string(text), u"{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
    CLSID parsed{};
    // Lower-case hex parses to the same GUID.
    ASSERT_EQ(CLSIDFromString(u"{7dd95801-9882-11cf-9fa9-00aa006c42c4}", &parsed), S_OK);
    EXPECT_EQ(parsed, kSafeForScripting);
    EXPECT_EQ(StringFromGUID2(kSafeForScripting, text, kGuidStringLength - 1), 0);
}

TEST(Guid, MalformedTextsAreRefused)
{
    // Empty, one digit short, a non-hex digit, a wrong separator, and braces missing.
    for (const char16_t* bad : {u"", u"{7DD95801-9882-11CF-9FA9-00AA006C42C}", u"{7DD95801-9882-11CF-9FA9-00AA006C42CG}",
                                u"{7DD95801-9882+11CF-9FA9-00AA006C42C4}", u"7DD95801-9882-11CF-9FA9-00AA006C42C4XX"}) {
        IID iid{};
        EXPECT_EQ(IIDFromString(bad, &iid), CO_E_IIDSTRING) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    }
}

TEST(Bstr, KeepsItsLengthInThePrefixAndEmbeddedZeros)
{
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    // The prefix holds bytes, not characters: 3 units give 6.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(b)[-1], 6u);
    EXPECT_EQ(b[3], 0);
    SysFreeString(b);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, kMaxBstrLength + 1), nullptr);
}

TEST(Bstr, WrapperConvertsUtf8)
{
    // Two Hangul syllables are two UTF-16 units, though their UTF-8 has 6 bytes.
    Bstr b = Bstr::FromUtf8("준트");
    EXPECT_EQ(b.Length(), 2u);
    EXPECT_EQ(b.Utf8(), "준트");
    Bstr copy = b;
    // The copy owns its own buffer with equal content.
    EXPECT_NE(copy.Get(), b.Get());
    EXPECT_EQ(copy.View(), b.View());
}

} // namespace
