/*
 * Wraps the transport that CreateCurlTransport builds, forwarding every call to it but answering
 * false at the one step named by fail_. Opening, sending, writing and reading steps check the
 * fault before calling the real transport, so the faulty step never runs. Close steps run the real
 * close first, so the connection is still released while the fault is reported. QueryDataAvailable
 * counts its calls so that FirstQuery and LaterQuery can tell the first call from the rest. Abort
 * and Cancel are always forwarded and never made to fail.
 */
#pragma once

// A transport over the real one that fails one chosen step, or runs a function before each body
// write, so that a test can put a fault exactly where it wants it.

#include <ZuntThumbnail/IUploadTransport.h>

#include <functional>

namespace zunt::testing {

// None fails no step, so the wrapper acts as the real transport plus the optional write hook.
enum class Step {
    None, OpenSession, Connect, OpenRequest, AddHeaders, SendRequest, WriteData, ReceiveResponse, QueryHeaders,
    FirstQuery, ReadData, LaterQuery, CloseRequest, CloseConnection, CloseSession,
};

class HookTransport final : public IUploadTransport {
public:
    // limits go only to the real transport; an empty before_write means no hook is run.
    HookTransport(Step fail, std::function<void(int writes)> before_write = {}, TransportLimits limits = {})
        : real_(CreateCurlTransport(limits)), fail_(fail), before_write_(std::move(before_write))
    {
    }

    bool OpenSession(const std::string& a) override { return fail_ != Step::OpenSession && real_->OpenSession(a); }
    bool Connect(const UploadTarget& t) override { return fail_ != Step::Connect && real_->Connect(t); }
    bool OpenRequest(const std::string& v, const std::string& o) override
    {
        return fail_ != Step::OpenRequest && real_->OpenRequest(v, o);
    }
    bool AddHeaders(const std::string& h) override { return fail_ != Step::AddHeaders && real_->AddHeaders(h); }
    bool SendRequest() override { return fail_ != Step::SendRequest && real_->SendRequest(); }
    bool WriteData(const char* d, size_t n) override
    {
        // writes_ is counted only while a hook is set, so the first write hands the hook 1, the
        // second 2, and so on.
        if (before_write_)
            before_write_(++writes_);
        return fail_ != Step::WriteData && real_->WriteData(d, n);
    }
    bool ReceiveResponse() override { return fail_ != Step::ReceiveResponse && real_->ReceiveResponse(); }
    bool QueryHeaders(std::string& r) override { return fail_ != Step::QueryHeaders && real_->QueryHeaders(r); }
    bool QueryDataAvailable(size_t& n) override
    {
        // queries_ grows on every call, failed ones too, so only the very first call counts as
        // first.
        bool first = queries_++ == 0;
        if ((first && fail_ == Step::FirstQuery) || (!first && fail_ == Step::LaterQuery))
            return false;
        return real_->QueryDataAvailable(n);
    }
    bool ReadData(char* b, size_t n, size_t& r) override { return fail_ != Step::ReadData && real_->ReadData(b, n, r); }
    // With &&, a failed real close gives false whatever fail_ is, and the real close is never
    // skipped.
    bool CloseRequest() override { return real_->CloseRequest() && fail_ != Step::CloseRequest; }
    bool CloseConnection() override { return real_->CloseConnection() && fail_ != Step::CloseConnection; }
    bool CloseSession() override { return real_->CloseSession() && fail_ != Step::CloseSession; }
    void Abort() override { real_->Abort(); }
    void Cancel() override { real_->Cancel(); }

private:
    std::unique_ptr<IUploadTransport> real_;
    Step fail_;
    std::function<void(int)> before_write_;
    int writes_ = 0;
    int queries_ = 0;
};

} // namespace zunt::testing
