// Navigation of a page and its events: what the host starts, the document requests it may
// cancel, the frames as they commit, and each frame's completion.

#include <platform/web/PageSession.h>

#include <platform/web/Base64.h>
#include <platform/web/CookieSync.h>
#include <platform/web/PageScript.h>
#include <platform/web/WebMessages.h>

#include <platform/user/User.h>

#include <map>

namespace win::web {

namespace {

// "Name: value" lines into the protocol's header list, after the request's own headers.
Json MergeHeaders(const Json& request_headers, const std::string& extra)
{
    std::map<std::string, std::pair<std::string, std::string>> merged;
    auto put = [&](const std::string& name, const std::string& value) {
        std::string key;
        for (char c : name)
            key.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        merged[key] = {name, value};
    };
    if (request_headers.is_object())
        for (auto& [name, value] : request_headers.items())
            put(name, value.is_string() ? value.get<std::string>() : value.dump());
    std::size_t start = 0;
    while (start < extra.size()) {
        std::size_t end = extra.find('\n', start);
        if (end == std::string::npos)
            end = extra.size();
        std::string line = extra.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (auto colon = line.find(':'); colon != std::string::npos && colon > 0) {
            std::size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            put(line.substr(0, colon), line.substr(v));
        }
        start = end + 1;
    }
    Json list = Json::array();
    for (auto& [key, entry] : merged)
        list.push_back({{"name", entry.first}, {"value", entry.second}});
    return list;
}

bool HasHeader(const Json& list, std::string_view lower_name)
{
    for (auto& entry : list) {
        std::string name = entry["name"];
        for (auto& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (name == lower_name)
            return true;
    }
    return false;
}

} // namespace

HRESULT PageSession::Navigate(const std::string& url, const std::string& post_data, const std::string& headers)
{
    auto keep = shared_from_this();
    bool cancel = false;
    events_->BeforeNavigate2(owner_, url, true, &cancel);
    if (cancel)
        return S_OK;
    loading_url_ = url;
    loading_ = true;
    stopped_ = false;
    if (!EnsureSession()) {
        FailNavigation(url, INET_E_DOWNLOAD_FAILURE);
        return S_OK;
    }
    PushCookies(*browser_);
    if (load_timeout_ms_)
        SetTimer(hwnd_, kLoadTimerId, load_timeout_ms_, nullptr);
    started_ = Started{url, post_data, headers};
    CallResult navigated = Call("Page.navigate", {{"url", ToEngineUrl(url)}});
    started_.reset();
    if (!navigated.ok) {
        FailNavigation(url, Live() ? INET_E_CONNECTION_TIMEOUT : INET_E_DOWNLOAD_FAILURE);
        return S_OK;
    }
    const std::string error = navigated.result.value("errorText", "");
    if (!error.empty() && error != "net::ERR_ABORTED")
        FailNavigation(url, INET_E_RESOURCE_NOT_FOUND);
    return S_OK;
}

HRESULT PageSession::Reload()
{
    if (!Live())
        return E_FAIL;
    loading_ = true;
    stopped_ = false;
    loading_url_ = Url();
    if (load_timeout_ms_)
        SetTimer(hwnd_, kLoadTimerId, load_timeout_ms_, nullptr);
    return Call("Page.reload").ok ? S_OK : E_FAIL;
}

HRESULT PageSession::StopLoading()
{
    if (!Live())
        return S_OK;
    if (loading_)
        stopped_ = true;
    loading_ = false;
    KillTimer(hwnd_, kLoadTimerId);
    Post("Runtime.terminateExecution");
    return Call("Page.stopLoading").ok ? S_OK : E_FAIL;
}

HRESULT PageSession::GoBack() { return GoInHistory(-1); }
HRESULT PageSession::GoForward() { return GoInHistory(1); }

HRESULT PageSession::GoInHistory(int step)
{
    CallResult history = Call("Page.getNavigationHistory");
    if (!history.ok)
        return E_FAIL;
    const Json& entries = history.result["entries"];
    const int target = history.result.value("currentIndex", 0) + step;
    if (target < 0 || target >= static_cast<int>(entries.size()))
        return E_FAIL;
    return Call("Page.navigateToHistoryEntry", {{"entryId", entries[target]["id"]}}).ok ? S_OK : E_FAIL;
}

void PageSession::OnLoadTimer()
{
    KillTimer(hwnd_, kLoadTimerId);
    if (!loading_)
        return;
    // A page spinning in script answers nothing else; terminating the script is handled out of turn.
    Post("Runtime.terminateExecution");
    Post("Page.stopLoading");
    stopped_ = true;
    FailNavigation(loading_url_, INET_E_CONNECTION_TIMEOUT);
}

void PageSession::FailNavigation(std::string url, HRESULT status)
{
    if (!loading_)
        return;
    loading_ = false;
    KillTimer(hwnd_, kLoadTimerId);
    events_->NavigateError(owner_, url, true, status);
}

std::string PageSession::Url() const
{
    auto top = frames_.find(top_frame_);
    return top == frames_.end() ? std::string() : top->second.Shown();
}

std::string PageSession::Title()
{
    ScriptResult doc = Op({}, "doc", Json::array());
    return doc.hr == S_OK && doc.value.is_object() ? doc.value.value("title", "") : std::string();
}

std::vector<FrameInfo> PageSession::Frames() const
{
    std::vector<FrameInfo> frames;
    if (auto top = frames_.find(top_frame_); top != frames_.end())
        frames.push_back(top->second);
    for (auto& [id, frame] : frames_)
        if (id != top_frame_)
            frames.push_back(frame);
    return frames;
}

void PageSession::OnDocumentRequest(const Json& params)
{
    const std::string request = params.value("requestId", "");
    const std::string url = FromEngineUrl(params["request"].value("url", ""));
    const bool top = params.value("frameId", "") == top_frame_;
    Json proceed{{"requestId", request}};
    if (params.contains("redirectedRequestId")) {
        Post("Fetch.continueRequest", proceed);
        return;
    }
    if (top && started_) {
        // Announced by Navigate already; a POST gets its body and headers here.
        if (!started_->post_data.empty() || !started_->headers.empty()) {
            Json headers = MergeHeaders(params["request"]["headers"], started_->headers);
            if (!started_->post_data.empty()) {
                proceed["method"] = "POST";
                proceed["postData"] = Base64Encode(started_->post_data);
                if (!HasHeader(headers, "content-type"))
                    headers.push_back({{"name", "Content-Type"}, {"value", "application/x-www-form-urlencoded"}});
            }
            proceed["headers"] = headers;
        }
        started_.reset();
        Post("Fetch.continueRequest", proceed);
        return;
    }
    bool cancel = false;
    events_->BeforeNavigate2(owner_, url, top, &cancel);
    if (cancel) {
        Post("Fetch.failRequest", {{"requestId", request}, {"errorReason", "Aborted"}});
        return;
    }
    if (top) {
        loading_ = true;
        stopped_ = false;
        loading_url_ = url;
        if (load_timeout_ms_)
            SetTimer(hwnd_, kLoadTimerId, load_timeout_ms_, nullptr);
    }
    Post("Fetch.continueRequest", proceed);
}

void PageSession::OnFrameNavigated(const Json& frame)
{
    FrameInfo info{frame.value("id", ""), frame.value("parentId", ""), frame.value("name", ""),
                   FromEngineUrl(frame.value("url", "")), {}};
    if (frame.contains("urlFragment"))
        info.url += frame.value("urlFragment", "");
    info.unreachable = FromEngineUrl(frame.value("unreachableUrl", ""));
    const bool top = info.parent.empty();
    if (top) {
        top_frame_ = info.id;
        ++document_changes_;
        awaiting_paint_ = true;
        frames_.clear();
        DropObjects();
    } else {
        DropFrameObjects(info.id);
    }
    frames_[info.id] = info;
    events_->NavigateComplete2(owner_, info.Shown(), top);
}

void PageSession::OnLifecycle(const Json& params)
{
    const std::string name = params.value("name", "");
    const std::string frame = params.value("frameId", "");
    const std::string url = Url();
    if (name == "DOMContentLoaded" && forget_blank_ && frame == top_frame_ && !url.empty() && url != "about:blank") {
        // A new page's history starts with its first document, not with the blank page its
        // target was made with (Back would show that). Not at the frame's commit: the page
        // reports that before the browser has taken the new entry, which the reset would miss.
        forget_blank_ = false;
        Post("Page.resetNavigationHistory");
    }
    if (awaiting_paint_ && frame == top_frame_ && (name == "firstContentfulPaint" || name == "load")) {
        awaiting_paint_ = false;
        NewShownState(true);
    }
    if (name != "load")
        return;
    const bool top = frame == top_frame_;
    auto found = frames_.find(frame);
    if (found == frames_.end() || stopped_)
        return;
    // By value: the cookie exchange and the handler wait on the browser, and a document that
    // commits meanwhile replaces the frame map under any reference into it.
    const std::string frame_url = found->second.Shown();
    if (top) {
        loading_ = false;
        KillTimer(hwnd_, kLoadTimerId);
        // Reading the cookies handles what came meanwhile: a document that is no longer there
        // is not reported complete.
        PullCookies(*browser_);
        found = frames_.find(frame);
        if (found == frames_.end() || stopped_ || found->second.Shown() != frame_url)
            return;
    }
    events_->DocumentComplete(owner_, frame_url, top);
}

void PageSession::OnTitleTold(const Json& params)
{
    auto top = contexts_.find(top_frame_);
    const std::string title = params.value("payload", "");
    if (top == contexts_.end() || top->second != params.value("executionContextId", 0) || title == title_)
        return;
    title_ = title;
    // A title parsed before the first paint says nothing of the picture.
    if (!awaiting_paint_)
        NewShownState(false);
    events_->TitleChange(owner_, title_);
}

void PageSession::NewShownState(bool fresh_frame)
{
    ++document_changes_;
    // A screencast started again sends the page's latest frame at once: a document that has just
    // painted, and then changes no more, still gets a frame of that state. (A picture asked for
    // here would race the pictures the capture code takes.)
    if (fresh_frame && Live()) {
        Post("Page.stopScreencast");
        Post("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}});
    }
}

} // namespace win::web
