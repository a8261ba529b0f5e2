/*
 * Runs UploadWorker from start to done and checks what arrives and what the page thread sees. The
 * request is checked through the service's receiver and through an independent parser; the
 * progress messages and record are checked during writes. Stops are checked while writing, while
 * waiting for an answer and while connecting, along with the response time limit and its registry
 * setting. Also covered are files that change size mid-upload, https never sent in the clear, and
 * starts that cannot run. The Upload fixture gives each test a fresh prefix and queue. Real()
 * builds curl transports, and Hooked() builds a HookTransport that calls back with a write count
 * before each write and takes TransportLimits.
 */
#include "HookTransport.h"
#include "TestServers.h"

#include <ZuntThumbnail/SitePolicy.h>
#include <ZuntThumbnail/UploadWorker.h>

#include <platform/registry/Registry.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace zunt {
namespace {

using testing::Step;

class Upload : public ::testing::Test {
protected:
    // Every call to the returned factory builds a new curl transport.
    UploadWorker::TransportFactory Real() { return [] { return CreateCurlTransport(); }; }

    UploadWorker::TransportFactory Hooked(std::function<void(int)> before_write, TransportLimits limits = {})
    {
        // The callback and limits are copied into the factory, so each transport it builds shares
        // the same hook and limits; Step::None means no step is failed.
        return [=] { return std::make_unique<testing::HookTransport>(Step::None, before_write, limits); };
    }

    testing::TempPrefix prefix_;
    testing::MessageQueue messages_;
};

TEST_F(Upload, FilesAndFieldsArriveExactlyAsSent)
{
    testing::ReceiverServer server;
    std::string binary;
    // Since 7 is odd, i * 7 cast to char runs through all 256 byte values within the first 256
    // steps, so every byte value is in the file.
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>(i * 7);
    UploadJob job;
    job.action = server.Url();
    // The job's cookie line carries the "Cookie: " label and the CRLF, while the receiver records
    // only the value.
    job.cookie_line = "Cookie: member=7; box=2\r\n";
    job.variables = {{"title", "준트 사진"}, {"empty", ""}, {"multi", "line one\r\nline two"}};
    job.files = {{"photo", prefix_.WriteFile("a.jpg", binary)}, {"note", prefix_.WriteFile("b.txt", "hello")}};
    UploadWorker worker(messages_, Real());
    ASSERT_TRUE(worker.Start(job));
    ASSERT_EQ(messages_.WaitDone(), kUploadSucceeded);

    auto records = server.Log().Records();
    ASSERT_EQ(records.size(), 1u);
    const service::UploadRecord& r = records[0];
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.user_agent, kUploadAgent);
    EXPECT_EQ(r.cookie, "member=7; box=2");
    // The announced length must equal what MultipartForm computes for the same fields and files,
    // the same form the worker sends.
    EXPECT_EQ(r.content_length, MultipartForm(job.variables, job.files).ContentLength());
    ASSERT_EQ(r.parts.size(), 5u);
    // Parts arrive in job order, fields first and then files: title, empty, multi, photo and note.
    const std::pair<std::string, std::string> expected[] = {
        {"title", "준트 사진"}, {"empty", ""}, {"multi", "line one\r\nline two"}, {"photo", binary}, {"note", "hello"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.parts[i].name, expected[i].first);
        EXPECT_EQ(r.parts[i].content, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(r.parts[3].filename, "a.jpg");
    EXPECT_EQ(r.parts[4].content_type, "application/octet-stream");
    UploadResponse response = worker.Response();
    EXPECT_EQ(response.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(response.headers.substr(response.headers.size() - 4), "\r\n\r\n");
    EXPECT_EQ(response.body, "received 5 parts\n");
}

TEST_F(Upload, AnIndependentParserReadsTheSameParts)
{
    // The bare server keeps the request as it came, for the other parser to read.
    testing::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    UploadJob job;
    job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
    // A non-ASCII field name and a value with double quotes test how names and values are written
    // into the form.
    job.variables = {{"a", "1"}, {"이름", "값 \"quoted\""}};
    // The file holds the control's fixed boundary, so a fresh one is drawn.
    job.files = {{"f", prefix_.WriteFile("odd name.bin", std::string("x\r\n") + kFixedBoundary + "--\r\ny")}};
    UploadWorker worker(messages_, Real());
    ASSERT_TRUE(worker.Start(job));
    ASSERT_EQ(messages_.WaitDone(), kUploadSucceeded);

    // Waiting for the answer count ensures the server has stored the whole request before
    // Received() is read.
    ASSERT_TRUE(server.WaitAnswered(1));
    auto lines = testing::ParseWithWerkzeug(server.Received(), prefix_.Dir());
    using testing::Hex;
    // Every name, filename and value is written as Hex, so the comparison holds byte for byte,
    // including the CRLFs and the boundary text in the file.
    std::vector<std::string> expected = {
        "field " + Hex("a") + " " + Hex("1"),
        "field " + Hex("이름") + " " + Hex("값 \"quoted\""),
        "file " + Hex("f") + " " + Hex("odd name.bin") + " " + Hex(std::string("x\r\n") + kFixedBoundary + "--\r\ny"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Upload, ProgressFollowsEachChunk)
{
    testing::ReceiverServer server;
    UploadJob job;
    job.action = server.Url();
    job.files = {{"f", prefix_.WriteFile("p.jpg", std::string(20000, 'p'))}};
    // The progress record is read when each message is handled; the hook holds the worker
    // before every write after the first chunk, so each message sees its own chunk's count.
    std::vector<UploadProgress> seen;
    // The hook needs the worker, which only exists after construction, so self is set before
    // Start, when no write has run yet.
    UploadWorker* self = nullptr;
    std::mutex seen_lock;
    UploadWorker worker(messages_, Hooked([&](int) {
        std::lock_guard guard(seen_lock);
        // Records are taken only once some of the file is sent; the lock guards seen against the
        // test thread.
        if (self && self->Progress().file_sent > 0)
            seen.push_back(self->Progress());
    }));
    self = &worker;
    ASSERT_TRUE(worker.Start(job));
    std::vector<std::pair<win::UINT, win::WPARAM>> before;
    ASSERT_EQ(messages_.WaitDone(&before), kUploadSucceeded);
    // 20000 bytes in chunks of at most 8192 are three chunks (8192, 16384, 20000), and each posts
    // one progress message before the done message.
    EXPECT_EQ(before.size(), 3u);
    for (const auto& m : before)
        EXPECT_EQ(m.first, WM_UPLOAD_PROGRESS);
    std::vector<std::int64_t> sent;
    // The hook runs before every write, so the same count can be seen several times; repeated
    // counts are dropped to leave one per chunk.
    for (const UploadProgress& p : seen)
        if (sent.empty() || sent.back() != p.file_sent)
            sent.push_back(p.file_sent);
    EXPECT_EQ(sent, (std::vector<std::int64_t>{8192, 16384, 20000}));
    UploadProgress last = worker.Progress();
    EXPECT_EQ(last.index, 1);
    EXPECT_EQ(last.count, 1);
    EXPECT_EQ(last.total_size, 20000u);
    EXPECT_EQ(last.file_size, 20000);
}

// A page thread that reads each message before the next chunk hears of every chunk; one that
// reads none is posted one message, which then reports the whole file.
TEST_F(Upload, OneProgressMessageWaitsAtATime)
{
    testing::ReceiverServer server;
    // Exactly ten chunks, so reading after every chunk should yield ten messages.
    const std::int64_t size = 10 * kUploadChunkBytes;
    struct Case {
        const char* name;
        bool read_each;
        size_t messages;
    };
    const Case cases[] = {{"read after each chunk", true, 10}, {"never read", false, 1}};
    for (const Case& c : cases) {
        UploadJob job;
        job.action = server.Url();
        job.files = {{"f", prefix_.WriteFile("ten.jpg", std::string(static_cast<size_t>(size), 't'))}};
        UploadWorker* self = nullptr;
        UploadWorker worker(messages_, Hooked([&](int) {
            // Reading the record through Progress() stands for handling a message. Without it, no
            // further message is posted, and the one that was posted ends up reporting the whole
            // file.
            if (c.read_each && self)
                self->Progress();
        }));
        self = &worker;
        ASSERT_TRUE(worker.Start(job));
        std::vector<std::pair<win::UINT, win::WPARAM>> before;
        ASSERT_EQ(messages_.WaitDone(&before), kUploadSucceeded) << c.name;
        EXPECT_EQ(before.size(), c.messages) << c.name;
        EXPECT_EQ(worker.Progress().file_sent, size) << c.name;
    }
}

// Whenever a message is handled, the record names one file: its path, size and index agree.
TEST_F(Upload, TheProgressRecordNeverMixesTwoFiles)
{
    testing::ReceiverServer server;
    UploadJob job;
    job.action = server.Url();
    job.files = {{"a", prefix_.WriteFile("a.jpg", std::string(kUploadChunkBytes + 1, 'a'))},
                 {"b", prefix_.WriteFile("b.jpg", "bb")}};
    const std::int64_t sizes[] = {kUploadChunkBytes + 1, 2};
    UploadWorker* self = nullptr;
    int checked = 0;
    UploadWorker worker(messages_, Hooked([&](int) {
        // Index 0 means no file has started yet, so there is nothing to check against the job.
        UploadProgress p = self->Progress();
        if (p.index == 0)
            return;
        ++checked;
        ASSERT_LE(p.index, 2);
        // index is 1-based, so index - 1 picks the file the record claims; a path and size from
        // different files would fail here.
        EXPECT_EQ(p.file_path, job.files[p.index - 1].text) << "index " << p.index;
        EXPECT_EQ(p.file_size, sizes[p.index - 1]) << "index " << p.index;
        EXPECT_EQ(p.count, 2);
    }));
    self = &worker;
    ASSERT_TRUE(worker.Start(job));
    ASSERT_EQ(messages_.WaitDone(), kUploadSucceeded);
    EXPECT_GE(checked, 4);
}

TEST_F(Upload, AMissingFileFailsAtItsTurnAfterTheOnesBefore)
{
    testing::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    UploadJob job;
    job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
    // The second file does not exist, so only the first is sent, with one progress message, before
    // the upload ends with FileOpenFailed.
    job.files = {{"one", prefix_.WriteFile("one.jpg", "first")}, {"two", "C:\\gone.jpg"}};
    UploadWorker worker(messages_, Real());
    ASSERT_TRUE(worker.Start(job));
    std::vector<std::pair<win::UINT, win::WPARAM>> before;
    EXPECT_EQ(messages_.WaitDone(&before), kUploadFileOpenFailed);
    EXPECT_EQ(before.size(), 1u);
    worker.Stop();
    // The server sees the connection end short of its announced length, yet it still received the
    // first file's content followed by CRLF.
    EXPECT_TRUE(server.WaitEndedEarly());
    ASSERT_TRUE(server.WaitAnswered(1));
    EXPECT_NE(server.Received().find("first\r\n"), std::string::npos);
}

TEST_F(Upload, AStopEndsTheRequestAtOnce)
{
    testing::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    UploadJob job;
    job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
    job.files = {{"f", prefix_.WriteFile("big.bin", std::string(10 * kUploadChunkBytes, 'b'))}};
    UploadWorker* self = nullptr;
    UploadWorker worker(messages_, Hooked([&](int writes) {
        // The stop is requested before the fourth write of a ten-chunk file, so the write fails
        // and the closing boundary never leaves the worker.
        if (writes == 4)
            self->RequestStop();
    }));
    self = &worker;
    ASSERT_TRUE(worker.Start(job));
    EXPECT_EQ(messages_.WaitDone(), kUploadWriteFailed);
    EXPECT_TRUE(server.WaitEndedEarly());
    ASSERT_TRUE(server.WaitAnswered(1));
    EXPECT_EQ(server.Received().find(std::string("--") + kFixedBoundary + "--"), std::string::npos);
}

using testing::kDripMs;
using testing::kPromptlyMs;
using testing::MillisecondsOf;

// The server took the body and answers slowly: a byte now and then, or nothing for long.
TEST_F(Upload, AStopEndsTheWaitForTheAnswerAtOnce)
{
    // The second pass sends a byte every 5 s, so without a prompt stop the wait would last far
    // longer than kPromptlyMs. The sleep after the server has read the body lets the worker settle
    // into waiting for the answer.
    for (int drip_ms : {kDripMs, 100 * kDripMs}) {
        testing::ScriptedServer server(testing::SlowHead(), 0, drip_ms);
        UploadJob job;
        job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
        job.variables = {{"a", "1"}};
        UploadWorker worker(messages_, Real());
        ASSERT_TRUE(worker.Start(job));
        ASSERT_TRUE(server.WaitAnswered(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDripMs));
        EXPECT_LT(MillisecondsOf([&] { worker.Stop(); }), kPromptlyMs) << "a byte every " << drip_ms << " ms";
        EXPECT_EQ(messages_.WaitDone(), kUploadNoResponse) << "a byte every " << drip_ms << " ms";
    }
}

// A server that takes the connection and never answers the TLS handshake.
TEST_F(Upload, AStopEndsAConnectAtOnce)
{
    // An empty reply means the server never sends a byte, so the TLS handshake waits until the
    // stop ends the connect.
    testing::ScriptedServer server("");
    UploadJob job;
    job.action = "https://127.0.0.1:" + std::to_string(server.Port()) + "/u";
    UploadWorker worker(messages_, Real());
    ASSERT_TRUE(worker.Start(job));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kDripMs));
    EXPECT_LT(MillisecondsOf([&] { worker.Stop(); }), kPromptlyMs);
    EXPECT_EQ(messages_.WaitDone(), kUploadConnectFailed);
}

TEST_F(Upload, TheAnswerHasAnOverallLimit)
{
    struct Case {
        const char* name;
        std::string reply;
        size_t drip_from;
        UploadCode code;
    };
    const std::string body_head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    const Case cases[] = {
        {"a head that never ends", testing::SlowHead(), 0, kUploadNoResponse},
        {"a body that never ends", body_head + std::string(100, 'b'), body_head.size(), kUploadLaterQueryFailed},
    };
    TransportLimits limits;
    // At 50 ms a byte, both the 100-byte slow head and the 100-byte body take about 5 s, far past
    // the 300 ms limit. The head case ends as NoResponse and the body case as LaterQueryFailed.
    limits.response_timeout_ms = 300;
    for (const Case& c : cases) {
        testing::ScriptedServer server(c.reply, c.drip_from, kDripMs);
        UploadJob job;
        job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
        UploadWorker worker(messages_, Hooked({}, limits));
        ASSERT_TRUE(worker.Start(job));
        long code = -1;
        EXPECT_LT(MillisecondsOf([&] { code = messages_.WaitDone(); }), kPromptlyMs) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(Upload, TheAnswersLimitIsASetting)
{
    using namespace win;
    struct Case {
        const char* name;
        DWORD type;
        DWORD value;
        int limit_ms;
    };
    // built_in is the default limit, which both the unset case and the refused values must come
    // back to.
    const int built_in = TransportLimits{}.response_timeout_ms;
    const Case cases[] = {
        {"milliseconds", REG_DWORD, 250, 250},
        {"zero is ignored", REG_DWORD, 0, built_in},
        {"not a number", REG_SZ, 0, built_in},
    };
    // Checked before anything is written under the policy key.
    EXPECT_EQ(TransportLimitsFromSettings().response_timeout_ms, built_in) << "none set";
    for (const Case& c : cases) {
        const char text[] = "250";
        // The REG_DWORD rows write the 4-byte number. The REG_SZ row writes the text "250" with
        // its NUL, which is not taken as a number, so the built-in limit stays.
        ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, kSitePolicyKey, kResponseTimeoutValue, c.type,
                             c.type == REG_DWORD ? static_cast<const void*>(&c.value) : text,
                             c.type == REG_DWORD ? sizeof c.value : sizeof text),
                  ERROR_SUCCESS);
        EXPECT_EQ(TransportLimitsFromSettings().response_timeout_ms, c.limit_ms) << c.name;
    }
}

TEST_F(Upload, AFileThatChangesSizeEndsTheRequest)
{
    for (bool grow : {false, true}) {
        testing::ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        std::string linux_path = prefix_.LinuxPath("moving.bin");
        UploadJob job;
        job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
        job.files = {{"f", prefix_.WriteFile("moving.bin", std::string(3 * kUploadChunkBytes, 'm'))}};
        // Before the third write of a three-chunk file, the file either gains 4 bytes or is cut to
        // 100. Both make the write fail, and the server sees the body end short of its announced
        // length.
        UploadWorker worker(messages_, Hooked([&](int writes) {
            if (writes != 3)
                return;
            if (grow)
                std::ofstream(linux_path, std::ios::app) << "more";
            else
                std::filesystem::resize_file(linux_path, 100);
        }));
        ASSERT_TRUE(worker.Start(job));
        EXPECT_EQ(messages_.WaitDone(), kUploadWriteFailed) << (grow ? "grown" : "shrunk");
        EXPECT_TRUE(server.WaitEndedEarly()) << (grow ? "grown" : "shrunk");
    }
}

TEST_F(Upload, HttpsIsSentOverTlsNotDowngraded)
{
    // A plain server on the https port: what arrives must be a TLS handshake, never the request.
    testing::ScriptedServer server("");
    UploadJob job;
    job.action = "https://127.0.0.1:" + std::to_string(server.Port()) + "/u";
    job.variables = {{"secret", "value"}};
    TransportLimits limits;
    // A 2 s connect limit makes the handshake, which the server never answers, fail quickly.
    limits.connect_timeout_ms = 2000;
    UploadWorker worker(messages_, Hooked({}, limits));
    ASSERT_TRUE(worker.Start(job));
    EXPECT_EQ(messages_.WaitDone(), kUploadConnectFailed);
    worker.Stop();
    ASSERT_TRUE(server.WaitAnswered(1));
    std::string received = server.Received();
    EXPECT_EQ(received.find("POST"), std::string::npos);
    EXPECT_EQ(received.find("secret"), std::string::npos);
    ASSERT_FALSE(received.empty());
    // 0x16 is the TLS record type for a handshake, which the first byte must be.
    EXPECT_EQ(static_cast<unsigned char>(received[0]), 0x16) << "a TLS handshake record";
}

TEST_F(Upload, AWorkerThatCannotStartFailsStart)
{
    // The start function refuses, so Start returns false, and Next with a limit of 0 checks once
    // that nothing was posted.
    UploadWorker worker(messages_, Real(), [](std::function<void()>, std::thread&) { return false; });
    UploadJob job;
    job.action = "http://127.0.0.1:1/";
    EXPECT_FALSE(worker.Start(job));
    std::pair<win::UINT, win::WPARAM> m;
    EXPECT_FALSE(messages_.Next(m, 0));
}

TEST_F(Upload, ANewStartWaitsForThePreviousUpload)
{
    testing::ReceiverServer server;
    UploadJob job;
    job.action = server.Url();
    job.files = {{"f", prefix_.WriteFile("one.jpg", std::string(50000, 'o'))}};
    UploadWorker worker(messages_, Real());
    ASSERT_TRUE(worker.Start(job));
    // Starting again at once, with the same job, exercises a stop of the first upload before the
    // second runs.
    ASSERT_TRUE(worker.Start(job));
    // Each upload reports exactly once; the first may be cut short by the second's stop, at
    // whatever step it had reached.
    long first = messages_.WaitDone();
    EXPECT_TRUE(first >= kUploadSucceeded && first <= kUploadCloseSessionFailed) << first;
    EXPECT_EQ(messages_.WaitDone(), kUploadSucceeded);
}

} // namespace
} // namespace zunt
