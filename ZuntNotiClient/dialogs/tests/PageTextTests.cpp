// The texts the dialogs build from service data and the addresses and cookies they recognise.

#include <ZuntNotiClient/dialogs/PageText.h>

#include <gtest/gtest.h>

namespace {

TEST(PageText, ScriptArgumentsCannotEndTheStringOrTheScriptBlock)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain 준트", "plain 준트"},
        {"a'b", "a\\'b"},
        {"a\"b", "a\\\"b"},
        {"back\\slash", "back\\\\slash"},
        {"\\'", "\\\\\\'"},
        {"two\r\nlines", "two\\r\\nlines"},
        {"</script><script>x()</script>", "<\\/script><script>x()<\\/script>"},
        {"</SCRIPT", "<\\/SCRIPT"},
        {"<b>a</b>", "<b>a</b>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageText::EscapeScriptArgument(c.in), c.out) << c.in;
    EXPECT_EQ(PageText::AddBoxListCall(7, "it's"), "AddBoxList( 7, 'it\\'s' );");
    EXPECT_EQ(PageText::SetAccountCall("id", "p'w\\", ""), "SetAccount( 'id', 'p\\'w\\\\', '' );");
    EXPECT_EQ(PageText::SetZuntInfoCall(3, 0, "새 준트"), "SetZuntInfo( 3, 0, '새 준트' );");
}

TEST(PageText, PagesAreTheServicesOwnPathsNotSubstrings)
{
    const std::string base = "http://127.0.0.1:8080";
    const struct {
        const char* url;
        const char* path;
        bool is;
    } cases[] = {
        {"http://127.0.0.1:8080/user/zslogin_ok.vm", "/user/zslogin_ok.vm", true},
        {"HTTP://127.0.0.1:8080/user/zslogin_ok.vm?x=1#top", "/user/zslogin_ok.vm", true},
        {"http://127.0.0.1:8080//boxitem/rss.do?action=createZSForm", "/boxitem/rss.do", true},
        {"http://127.0.0.1:8080/user/zslogin_fail.vm?next=/user/zslogin_ok.vm", "/user/zslogin_ok.vm", false},
        {"http://127.0.0.1:8080/other/user/zslogin_ok.vm", "/user/zslogin_ok.vm", false},
        {"http://127.0.0.1:9090/user/zslogin_ok.vm", "/user/zslogin_ok.vm", false},
        {"https://127.0.0.1:8080/user/zslogin_ok.vm", "/user/zslogin_ok.vm", false},
        {"http://evil.test/user/zslogin_ok.vm", "/user/zslogin_ok.vm", false},
        {"http://127.0.0.1:8080@evil.test/user/zslogin_ok.vm", "/user/zslogin_ok.vm", false},
        {"about:blank", "/user/zslogin_ok.vm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageText::IsPage(c.url, base, c.path), c.is) << c.url;
    EXPECT_TRUE(PageText::SameOrigin("http://host/x", "http://HOST:80"));
    EXPECT_FALSE(PageText::SameOrigin("javascript:alert(1)", "http://host"));
    const auto address = PageText::ParseAddress("http://h/boxitem/rss.do?mode=zs&action=createZSForm");
    ASSERT_TRUE(address);
    EXPECT_EQ(PageText::QueryValue(*address, "action"), std::optional<std::string>("createZSForm"));
    EXPECT_EQ(PageText::QueryValue(*address, "act"), std::nullopt);
}

TEST(PageText, TheServiceNumberCookieIsTakenByItsExactName)
{
    const struct {
        const char* cookies;
        std::optional<std::string> value;
    } cases[] = {
        {"SYS_USER_ID=12345; other=1", "12345"},
        {"OLD_SYS_USER_ID=7; SYS_USER_ID=12345", "12345"},
        {"OLD_SYS_USER_ID=7", std::nullopt},
        {"a=1;SYS_USER_ID=", ""},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageText::CookieValue(c.cookies, "SYS_USER_ID"), c.value) << c.cookies;
    EXPECT_EQ(PageText::TrimEnd("http://h/x \r\n\t "), "http://h/x");
}

} // namespace
