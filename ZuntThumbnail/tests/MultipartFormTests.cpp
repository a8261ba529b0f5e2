/*
 * Tests of the multipart upload body and of how an upload action is split. MultipartForm is
 * checked for its part layout and byte count, for swapping its boundary when the fixed one shows
 * up in a value or a file, and for a length over 32 bits. The helpers are checked for quoting
 * names, stripping folders from file names and refusing cookie lines. ParseUploadAction is checked
 * case by case for host, port, TLS and object.
 */
#include "TestServers.h"

#include <ZuntThumbnail/MultipartForm.h>
#include <ZuntThumbnail/UploadTarget.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace zunt {
namespace {

// The closing line is the 34-character boundary plus "--" and CRLF, 38 bytes in all. The
// Content-Type value drops the boundary's first two dashes, since each body line puts "--" before
// it.
TEST(MultipartForm, EmptyFormIsTheClosingLineAlone)
{
    testing::TempPrefix prefix;
    MultipartForm form({}, {});
    EXPECT_EQ(form.Boundary(), kFixedBoundary);
    EXPECT_EQ(form.ClosingLine(), "----MULTI-PARTS-FORM-DATA-BOUNDARY--\r\n");
    EXPECT_EQ(form.ContentLength(), 38u);
    EXPECT_EQ(form.RequestHeaders(""), "Accept: */*\r\n"
                                       "Content-Type: multipart/form-data; boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY\r\n"
                                       "Content-Length: 38\r\n");
}

// Length adds the variable parts, each file header, the file's bytes, the 2-byte CRLF after the
// file and the 38-byte closing line.
TEST(MultipartForm, LengthCountsVariablesHeadersFilesAndLineEnds)
{
    testing::TempPrefix prefix;
    std::string path = prefix.WriteFile("pic.jpg", std::string(20000, 'x'));
    MultipartForm form({{"a", "1"}}, {{"f", path}});
    std::string variable = "----MULTI-PARTS-FORM-DATA-BOUNDARY\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n";
    EXPECT_EQ(form.VariableParts(), variable);
    EXPECT_EQ(form.FileHeader(0), "----MULTI-PARTS-FORM-DATA-BOUNDARY\r\nContent-Disposition: form-data; name=\"f\"; "
                                  "filename=\"pic.jpg\"\r\nContent-Type: application/octet-stream\r\n\r\n");
    EXPECT_EQ(form.ContentLength(), variable.size() + form.FileHeader(0).size() + 20000 + 2 + 38);
}

// The fixed boundary starts 10 bytes before the first scan block ends, so a scan without overlap
// between blocks would miss it.
TEST(MultipartForm, ABoundaryFoundInTheDataIsReplaced)
{
    testing::TempPrefix prefix;
    // The fixed text straddles the scan's block edge, so only the overlap finds it.
    std::string bytes(kBoundaryScanBlock - 10, 'x');
    bytes += kFixedBoundary;
    std::string path = prefix.WriteFile("data.bin", bytes);
    // A variable value and a file's bytes that hold the fixed boundary each force a new boundary.
    // The new one must not contain the fixed text, and the data must not contain the new one.
    for (auto [variables, files] : {std::pair<std::vector<FormItem>, std::vector<FormItem>>{{{"v", kFixedBoundary}}, {}},
                                    {{}, {{"f", path}}}}) {
        MultipartForm form(variables, files);
        EXPECT_NE(form.Boundary(), kFixedBoundary);
        EXPECT_EQ(form.Boundary().find(kFixedBoundary), std::string::npos);
        EXPECT_EQ(bytes.find(form.Boundary()), std::string::npos);
    }
}

// QuoteFormName percent-encodes quotes, CR and LF; FileNameOfPath leaves a quote as it stands.
TEST(MultipartForm, NamesCannotLeaveTheirQuotes)
{
    EXPECT_EQ(QuoteFormName("a\"; filename=\"x"), "a%22; filename=%22x");
    EXPECT_EQ(QuoteFormName("line\r\nX: y"), "line%0D%0AX: y");
    EXPECT_EQ(FileNameOfPath("C:\\pictures\\a\"b.jpg"), "a\"b.jpg");
}

// The server is sent the file's own name, never its folders, whichever separator the path was
// written with.
TEST(MultipartForm, TheFileNameSentLeavesEveryFolderBehind)
{
    // Both backslash and slash count as separators, and whichever comes last ends the folders.
    const struct {
        const char* path;
        const char* sent;
    } cases[] = {
        {"C:\\pictures\\a.jpg", "a.jpg"},   {"C:/pictures/a.jpg", "a.jpg"},
        {"C:\\one/two\\three.jpg", "three.jpg"}, {"C:\\one\\two/three.jpg", "three.jpg"},
        {"plain.jpg", "plain.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameOfPath(c.path), c.sent) << c.path;
}

// An empty cookie gives no line at all; a value holding any CR or LF gives "" instead of a header.
TEST(MultipartForm, CookieLinesWithLineBreaksAreRefused)
{
    EXPECT_EQ(CookieHeaderLine("id=1"), "Cookie: id=1\r\n");
    EXPECT_EQ(CookieHeaderLine(""), "");
    EXPECT_EQ(CookieHeaderLine("id=1\r\nX-Evil: 1"), "");
    EXPECT_EQ(CookieHeaderLine("id=1\n"), "");
}

// truncate on the host path sets a 5 GiB size, so the test checks the total, the length and the
// header in full decimal beyond 32 bits.
TEST(MultipartForm, ContentLengthIsSixtyFourBits)
{
    testing::TempPrefix prefix;
    std::string path = prefix.WriteFile("big.bin", "");
    // A sparse file of 5 GiB takes no room but has its size.
    ASSERT_EQ(truncate(prefix.LinuxPath("big.bin").c_str(), 5ll << 30), 0);
    MultipartForm form({}, {{"f", path}});
    EXPECT_EQ(form.TotalFileBytes(), 5ull << 30);
    EXPECT_GT(form.ContentLength(), 5ull << 30);
    EXPECT_NE(form.RequestHeaders("").find("Content-Length: " + std::to_string(form.ContentLength()) + "\r\n"),
              std::string::npos);
}

// host, port, tls and object are compared only when code is kUploadSucceeded.
struct ActionCase {
    const char* action;
    UploadCode code;
    const char* host;
    unsigned port;
    bool tls;
    const char* object;
};

// A port of 0 or over 65535, a space in the host, or nothing after the scheme gives kUploadNoHost.
// A scheme in any case is accepted, and HTTPS brings TLS with port 443 unless a port is given. A
// missing path becomes "/".
TEST(UploadTarget, ActionsAreCutAsTheControlDoes)
{
    const ActionCase cases[] = {
        {"", kUploadNoScheme, "", 0, false, ""},
        {"host", kUploadNoScheme, "", 0, false, ""},
        // The scheme is whatever stands before the first ":" or "/", and is not looked at further.
        {"host/path", kUploadSucceeded, "path", 80, false, "/"},
        {"/path", kUploadNoScheme, "", 0, false, ""},
        {"http:", kUploadNoHost, "", 0, false, ""},
        {"http:///", kUploadNoHost, "", 0, false, ""},
        {"http://bad host/x", kUploadNoHost, "", 0, false, ""},
        {"http://h:0/x", kUploadNoHost, "", 0, false, ""},
        {"http://h:99999/x", kUploadNoHost, "", 0, false, ""},
        {"http://up.example/a/b?c=1", kUploadSucceeded, "up.example", 80, false, "/a/b?c=1"},
        {"http://up.example", kUploadSucceeded, "up.example", 80, false, "/"},
        {"HTTPS://up.example/u", kUploadSucceeded, "up.example", 443, true, "/u"},
        {"https://up.example:8443/u", kUploadSucceeded, "up.example", 8443, true, "/u"},
        {"http://127.0.0.1:8080/u", kUploadSucceeded, "127.0.0.1", 8080, false, "/u"},
        // Nothing in the object may end the request line.
        {"http://h/a b\r\nX: y", kUploadSucceeded, "h", 80, false, "/a%20b%0D%0AX:%20y"},
    };
    for (const ActionCase& c : cases) {
        UploadTarget t;
        // ASSERT ends the test at the first action whose code is wrong, so later cases are not
        // reached.
        ASSERT_EQ(ParseUploadAction(c.action, t), c.code) << c.action;
        if (c.code != kUploadSucceeded)
            continue;
        EXPECT_EQ(t.host, c.host) << c.action;
        EXPECT_EQ(t.port, c.port) << c.action;
        EXPECT_EQ(t.tls, c.tls) << c.action;
        EXPECT_EQ(t.object, c.object) << c.action;
    }
}

} // namespace
} // namespace zunt
