/*
 * Runs the update routes on a live loopback server and checks the package signer's output through
 * it. Each test gets a fresh temporary tree: a "served" folder with a version page, a manifest and
 * a nested binary file, plus one file beside the folder that must stay out of reach. SetUp starts
 * the server on its own thread; TearDown stops and joins it before removing the tree.
 */
#include <tools/service/update/PackageSigner.h>
#include <tools/service/update/UpdateRoutes.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

class UpdateRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the array must be writable, and root_
        // is taken only after it succeeded.
        char folder[] = "/tmp/update-routes-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        std::filesystem::create_directories(root_ / "served" / "files");
        std::ofstream(root_ / "served" / "snabber_version.html") << "13";
        std::ofstream(root_ / "served" / "ZuntAutoUpdate.xml") << "<ZuntUpdateFiles/>";
        // The explicit length keeps the zero bytes, which a plain literal would cut at the first
        // one.
        std::ofstream(root_ / "served" / "files" / "a.dll", std::ios::binary) << std::string("\0\1\2", 3);
        // Lies one level above the served folder: the target of the climbing paths in
        // AnswersNotFoundOutsideItsFiles.
        std::ofstream(root_ / "secret.txt") << "not served";
        AddUpdateRoutes(server_, root_ / "served");
        server_.set_keep_alive_timeout(1);
        // The system picks a free port, so tests never contend for a fixed one; failure gives a
        // non-positive value.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits for the listening thread, so the first request cannot race the server's start.
        while (!server_.is_running())
            std::this_thread::yield();
    }

    void TearDown() override
    {
        // stop ends listen_after_bind, so the join returns; the tree is removed only once no
        // handler can still read it.
        server_.stop();
        if (thread_.joinable())
            thread_.join();
        std::filesystem::remove_all(root_);
    }

    httplib::Result Get(const std::string& path)
    {
        httplib::Client client("127.0.0.1", port_);
        return client.Get(path.c_str());
    }

    std::filesystem::path root_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(UpdateRoutesTest, ServesTheFolderWithItsTypes)
{
    struct Case {
        const char* path;
        const char* body;
        // The size, not the text's own length, bounds each body, since the dll's bytes include
        // zeros.
        std::size_t size;
        const char* type;
    } cases[] = {
        {"/zdownload/snabber_version.html", "13", 2, "text/html"},
        {"/zdownload/ZuntAutoUpdate.xml", "<ZuntUpdateFiles/>", 18, "text/xml"},
        {"/zdownload/files/a.dll", "\0\1\2", 3, "application/octet-stream"},
    };
    for (const Case& c : cases) {
        httplib::Result result = Get(c.path);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, 200) << c.path;
        EXPECT_EQ(result->body, std::string(c.body, c.size)) << c.path;
        EXPECT_EQ(result->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.size)) << c.path;
    }
}

TEST_F(UpdateRoutesTest, AnswersNotFoundOutsideItsFiles)
{
    // An absent file, a folder, a plain and two percent-encoded climbs out of the served folder,
    // and a path outside the route's prefix.
    const char* paths[] = {"/zdownload/missing.xml",
                           "/zdownload/files",
                           "/zdownload/../secret.txt",
                           "/zdownload/%2e%2e/secret.txt",
                           "/zdownload/files/..%2f..%2fsecret.txt",
                           "/snabber_version.html"};
    for (const char* path : paths) {
        httplib::Result result = Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
}

TEST_F(UpdateRoutesTest, SeesFilesAddedWhileRunning)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // request reads them.
    std::ofstream(root_ / "served" / "ZuntRestrictUpdate.xml") << "<ZuntUpdateFiles Version=\"13\"/>";
    httplib::Result result = Get("/zdownload/ZuntRestrictUpdate.xml");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "<ZuntUpdateFiles Version=\"13\"/>");
}

// The signatures are checked with OpenSSL's verifier directly, apart from the signer's code.
TEST_F(UpdateRoutesTest, SignerSignsEachManifestOfTheFolder)
{
    std::optional<SigningKey> key = GenerateSigningKey();
    ASSERT_TRUE(key);
    std::filesystem::path served = root_ / "served";
    ASSERT_TRUE(SignPackageFolder(served, key->private_hex));
    EXPECT_TRUE(std::filesystem::exists(served / "ZuntAutoUpdate.xml.sig"));
    // Only top-level "*.xml" files are signed: the page and the file in a subfolder get none.
    EXPECT_FALSE(std::filesystem::exists(served / "snabber_version.html.sig"));
    EXPECT_FALSE(std::filesystem::exists(served / "files" / "a.dll.sig"));
    httplib::Result signature = Get("/zdownload/ZuntAutoUpdate.xml.sig");
    ASSERT_TRUE(signature);
    ASSERT_EQ(signature->body.size(), 64u);
    unsigned char raw[32];
    for (int i = 0; i < 32; ++i)
        raw[i] = static_cast<unsigned char>(std::stoi(key->public_hex.substr(2 * i, 2), nullptr, 16));
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, sizeof raw);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey), 1);
    const std::string manifest = "<ZuntUpdateFiles/>";
    EXPECT_EQ(EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature->body.data()), 64,
                               reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size()),
              1);
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    EXPECT_FALSE(SignPackageFolder(served, "not a key"));
}

} // namespace
