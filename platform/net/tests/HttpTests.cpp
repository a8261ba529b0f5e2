#include "NetTestServer.h"

#include <platform/base/Errors.h>

using namespace win;
using nettest::NetTest;

namespace {

constexpr DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_EXISTING_CONNECT |
                             INTERNET_FLAG_TRANSFER_BINARY;

class HttpTest : public NetTest {};

TEST_F(HttpTest, GetDeliversStatusAndBodyInPieces)
{
    std::string page(10000, 'x');
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = char('a' + i % 26);
    server_.Get("/page", [&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/plain"); });
    Listen();
    HINTERNET file = InternetOpenUrl(Session(), Url("/page").c_str(), nullptr, 0, kOpenFlags, 0);
    ASSERT_NE(file, nullptr) << GetLastError();
    EXPECT_EQ(Status(file), 200u);
    EXPECT_EQ(Header(file, HTTP_QUERY_CONTENT_LENGTH), "10000");
    std::string body;
    ASSERT_TRUE(ReadAll(file, &body));
    EXPECT_EQ(body, page);
    EXPECT_TRUE(InternetCloseHandle(file));
}

} // namespace
