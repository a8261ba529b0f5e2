#include "InstallerTestFixture.h"

#include <shared/installer/HttpFetchToBuffer.h>

namespace installertest {
namespace {

// A reply whose Content-Length claims length bytes and whose body stops after sent of them.
void ClaimLength(httplib::Server& server, const std::string& path, std::size_t length, std::size_t sent)
{
    server.Get(path, [length, sent](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(length, "text/xml",
                                      [sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= sent)
                                              return false;
                                          std::string piece(sent - offset, 'x');
                                          sink.write(piece.data(), piece.size());
                                          return true;
                                      });
    });
}

class HttpFetchTest : public InstallerTest {
protected:
    // Asks for the size, then for the data; the first answer that is not 234 ends it.
    win::LONG Fetch(const std::string& path, std::string* body)
    {
        std::string url = Url(path);
        win::DWORD length = 0;
        win::LONG result = HttpFetchToBuffer(url.c_str(), nullptr, &length);
        if (result != kFetchMoreData)
            return result;
        body->assign(length, '\0');
        return HttpFetchToBuffer(url.c_str(), body->data(), &length);
    }
};

TEST_F(HttpFetchTest, AsksForTheSizeThenReadsTheWholeBody)
{
    // Larger than one read, so the body has to be read in pieces until its length.
    std::string content(200 * 1024 + 3, 'm');
    HostFile("big.xml", content);
    Listen();
    std::string url = Url("/zdownload/big.xml");
    win::DWORD length = 0;
    EXPECT_EQ(HttpFetchToBuffer(url.c_str(), nullptr, &length), kFetchMoreData);
    EXPECT_EQ(length, content.size());
    EXPECT_EQ(HttpFetchToBuffer(url.c_str(), nullptr, &length), kFetchNoBuffer);
    std::string body(length, '\0');
    EXPECT_EQ(HttpFetchToBuffer(url.c_str(), body.data(), &length), kFetchDone);
    EXPECT_EQ(body, content);
}

TEST_F(HttpFetchTest, RefusesWhatIsNoDocument)
{
    server_.Get("/error-page", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<ZuntUpdateFiles/>", "text/xml");
    });
    server_.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/xml", [](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
                sink.write("<ZuntUpdateFiles/>", 18);
            else
                sink.done();
            return true;
        });
    });
    HostFile("empty.xml", "");
    // Past 4 GiB by 16 bytes: cut to 32 bits it would read as 16.
    ClaimLength(server_, "/huge", 0x100000010ull, 16);
    ClaimLength(server_, "/large", 64u * 1024 * 1024, 16);
    Listen();
    const char* paths[] = {"/error-page", "/chunked", "/zdownload/empty.xml", "/huge", "/large", "/zdownload/none.xml"};
    for (const char* path : paths) {
        std::string body;
        EXPECT_EQ(Fetch(path, &body), kFetchNotOpened) << path;
    }
}

TEST_F(HttpFetchTest, BodyCutShortIsNoDocument)
{
    // A small body may be known to be short before the headers are handed over (nothing opened);
    // a large one is found short while it is read.
    ClaimLength(server_, "/cut-small", 1000, 400);
    ClaimLength(server_, "/cut-large", 1000 * 1000, 900 * 1000);
    Listen();
    for (const char* path : {"/cut-small", "/cut-large"}) {
        std::string body;
        win::LONG result = Fetch(path, &body);
        EXPECT_TRUE(result == kFetchShortRead || result == kFetchInternetError || result == kFetchNotOpened)
            << path << ": " << result;
    }
}

TEST_F(HttpFetchTest, OnlyHttpAddressesAreFetched)
{
    win::DWORD length = 0;
    EXPECT_EQ(HttpFetchToBuffer("file:///etc/passwd", nullptr, &length), kFetchNotOpened);
    EXPECT_EQ(HttpFetchToBuffer("http://127.0.0.1:1/refused", nullptr, &length), kFetchNotOpened);
}

} // namespace
} // namespace installertest
