/*
 * Drives UploadWorker into failures and checks the code its WM_UPLOAD_DONE message carries.
 * HookTransport fails one chosen step against the real receiver, ScriptedServer feeds fixed
 * replies to the curl transport, and bad addresses and a RefusingPort cover what goes wrong before
 * a connection. Every case starts a worker, then waits on one shared MessageQueue for its done
 * code, which also uses up the progress messages before it. The cases that use a server stop the
 * worker before their server is destroyed.
 */
#include "HookTransport.h"
#include "TestServers.h"

#include <ZuntThumbnail/UploadWorker.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace zunt {
namespace {

using testing::Step;

// Pairs a step the hook transport fails on purpose with the code the worker must then report.
struct InjectedFault {
    Step step;
    UploadCode code;
};

// Every step of the request failed on purpose, against a real receiver.
TEST(UploadFaults, EachStepHasItsOwnCode)
{
    const InjectedFault faults[] = {
        {Step::OpenSession, kUploadSessionFailed},      {Step::Connect, kUploadConnectFailed},
        {Step::OpenRequest, kUploadOpenRequestFailed},  {Step::AddHeaders, kUploadAddHeadersFailed},
        {Step::SendRequest, kUploadSendRequestFailed},  {Step::WriteData, kUploadWriteFailed},
        {Step::ReceiveResponse, kUploadNoResponse},     {Step::QueryHeaders, kUploadHeadersFailed},
        {Step::FirstQuery, kUploadFirstQueryFailed},    {Step::ReadData, kUploadReadFailed},
        {Step::LaterQuery, kUploadLaterQueryFailed},    {Step::CloseRequest, kUploadCloseRequestFailed},
        {Step::CloseConnection, kUploadCloseConnectionFailed}, {Step::CloseSession, kUploadCloseSessionFailed},
        {Step::None, kUploadSucceeded},
    };
    // A single receiver and queue serve the whole table, and the one file is written once under
    // the prefix.
    testing::TempPrefix prefix;
    testing::ReceiverServer server;
    testing::MessageQueue messages;
    UploadJob job;
    job.action = server.Url();
    job.variables = {{"a", "1"}};
    job.files = {{"f", prefix.WriteFile("f.jpg", "bytes")}};
    // A new worker is made for each row. Step::None fails nothing and checks that the same job
    // succeeds. The step's number is printed when a code does not match.
    for (const InjectedFault& f : faults) {
        UploadWorker worker(messages, [&] { return std::make_unique<testing::HookTransport>(f.step); });
        ASSERT_TRUE(worker.Start(job));
        EXPECT_EQ(messages.WaitDone(), f.code) << static_cast<int>(f.step);
    }
}

// name labels the failing case in the test output; reply is sent byte for byte by a
// ScriptedServer.
struct ServerFault {
    const char* name;
    std::string reply;
    UploadCode code;
};

// Faults that come from the far side, as a broken server gives them.
TEST(UploadFaults, BrokenServersHaveTheirCodes)
{
    // Shows how the reading stage maps onto codes. No head or half a head gives NoResponse, a head
    // that is not HTTP gives HeadersFailed, and a body missing entirely gives FirstQueryFailed. A
    // body cut short gives LaterQueryFailed, while a chunked body that ends or a body ended by
    // closing succeeds.
    const ServerFault faults[] = {
        {"closes without answering", "", kUploadNoResponse},
        {"answers half a head", "HTTP/1.1 200 OK\r\nContent-Le", kUploadNoResponse},
        {"answers no HTTP", "HELLO THERE\r\n\r\n", kUploadHeadersFailed},
        {"announces a body it does not send", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", kUploadFirstQueryFailed},
        {"sends part of its body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", kUploadLaterQueryFailed},
        {"gives a bad length", "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", kUploadFirstQueryFailed},
        {"ends its chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", kUploadSucceeded},
        {"ends by closing", "HTTP/1.1 200 OK\r\n\r\nto the end", kUploadSucceeded},
    };
    testing::TempPrefix prefix;
    testing::MessageQueue messages;
    for (const ServerFault& f : faults) {
        // Each row gets its own server, destroyed at the end of the iteration after worker.Stop().
        testing::ScriptedServer server(f.reply);
        UploadJob job;
        job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
        UploadWorker worker(messages, [] { return CreateCurlTransport(); });
        ASSERT_TRUE(worker.Start(job));
        EXPECT_EQ(messages.WaitDone(), f.code) << f.name;
        worker.Stop();
        if (f.code == kUploadSucceeded) {
            // Only the two succeeding rows carry a body: the chunked one decodes to "abc" and the
            // close-ended one is "to the end".
            EXPECT_EQ(worker.Response().body, f.reply.find("abc") != std::string::npos ? "abc" : "to the end") << f.name;
        }
    }
}

// However the body is framed, a page gets at most the bound; past it the upload fails.
TEST(UploadFaults, TheAnswerIsReadUpToItsBound)
{
    // limit is exactly kMaxUploadResponseBytes long and over is one byte more, so each row sits on
    // either side of the bound.
    const std::string limit(kMaxUploadResponseBytes, 'a');
    const std::string over = limit + "b";
    auto length_head = [](size_t n) { return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n"; };
    auto chunk = [](const std::string& bytes) {
        char size[32];
        // The chunk-size line is lower-case hex from %zx, so a 3-byte chunk starts "3\r\n".
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
    };
    // The same one byte past the bound is tried with every framing: Content-Length,
    // close-delimited and chunked. The last row streams 16 times the bound to show reading stops
    // rather than running on.
    const ServerFault faults[] = {
        {"a body of the bound", length_head(limit.size()) + limit, kUploadSucceeded},
        {"a byte more by its length", length_head(over.size()) + over, kUploadReadFailed},
        {"a byte more by closing", "HTTP/1.1 200 OK\r\n\r\n" + over, kUploadReadFailed},
        {"a byte more in chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(limit) + chunk("b") + "0\r\n\r\n",
         kUploadReadFailed},
        {"a stream that goes on", "HTTP/1.1 200 OK\r\n\r\n" + std::string(16 * kMaxUploadResponseBytes, 'c'),
         kUploadReadFailed},
    };
    testing::TempPrefix prefix;
    testing::MessageQueue messages;
    for (const ServerFault& f : faults) {
        testing::ScriptedServer server(f.reply);
        UploadJob job;
        job.action = "http://127.0.0.1:" + std::to_string(server.Port()) + "/u";
        UploadWorker worker(messages, [] { return CreateCurlTransport(); });
        ASSERT_TRUE(worker.Start(job));
        EXPECT_EQ(messages.WaitDone(), f.code) << f.name;
        worker.Stop();
        // A failed read leaves the response body empty, not filled up to the bound.
        EXPECT_EQ(worker.Response().body.size(), f.code == kUploadSucceeded ? limit.size() : 0u) << f.name;
    }
}

TEST(UploadFaults, AddressesAndConnectionsHaveTheirCodes)
{
    testing::TempPrefix prefix;
    testing::MessageQueue messages;
    // The port is held bound without listening, so the connect is refused instead of reaching some
    // other listener that took a freed port.
    const testing::RefusingPort refusing;
    const int closed_port = refusing.Port();
    const std::pair<std::string, UploadCode> cases[] = {
        {"", kUploadNoScheme},
        {"http://", kUploadNoHost},
        {"http://127.0.0.1:" + std::to_string(closed_port) + "/u", kUploadConnectFailed},
    };
    for (const auto& [action, code] : cases) {
        UploadWorker worker(messages, [] { return CreateCurlTransport(); });
        UploadJob job;
        job.action = action;
        ASSERT_TRUE(worker.Start(job));
        EXPECT_EQ(messages.WaitDone(), code) << action;
    }
}

} // namespace
} // namespace zunt
