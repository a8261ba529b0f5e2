#include <platform/web/PageSession.h>

#include <platform/web/Base64.h>
#include <platform/web/CookieSync.h>
#include <platform/web/Inbox.h>
#include <platform/web/PageScript.h>
#include <platform/web/SparePage.h>
#include <platform/web/WebMessages.h>

#include <platform/base/Text.h>
#include <platform/com/Com.h>
#include <platform/com/ComponentCategories.h>
#include <platform/com/DispatchUnknown.h>
#include <platform/com/TypeLib.h>
#include <platform/framework/OleControl.h>
#include <platform/framework/PropertyBag.h>
#include <platform/kernel/Module.h>
#include <platform/resources/Resource.h>
#include <platform/user/User.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace win::web {

namespace {

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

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

std::string RequestBody(const Json& request)
{
    if (request.contains("postDataEntries")) {
        std::string body;
        for (auto& entry : request["postDataEntries"])
            if (auto bytes = Base64Decode(entry.value("bytes", "")))
                body += *bytes;
        return body;
    }
    return request.value("postData", "");
}

// The page's own dispatch objects: counted, each starting with the one reference its maker hands
// on, and without type information.
class PageDispatch : public DispatchUnknown<> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
};

// What the host can do with an element while the page waits in its call: read the tag name it
// arrived with, and set event handlers to null (the writes travel back with the call's answer
// and are in place, in the order they were made, before the page's script goes on).
class ElementDispatch final : public PageDispatch {
public:
    ElementDispatch(ElementRef element, std::string tag, std::weak_ptr<PageSession> session)
        : element_(std::move(element)), tag_(std::move(tag)), session_(std::move(session))
    {
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (count == 0 || !names[0])
            return DISP_E_UNKNOWNNAME;
        const std::u16string_view name(names[0]);
        if (EqualsNoCase(name, u"tagName")) {
            ids[0] = kTagName;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
        if (name.size() <= 2 || !EqualsNoCase(name.substr(0, 2), u"on"))
            return DISP_E_UNKNOWNNAME;
        // Handler names keep the case the caller gave: the page's property names are exact.
        std::string text;
        if (!Variant(name).ToUtf8(text))
            return DISP_E_UNKNOWNNAME;
        auto known = std::find(handlers_.begin(), handlers_.end(), text);
        if (known == handlers_.end())
            known = handlers_.insert(handlers_.end(), text);
        ids[0] = kFirstHandler + static_cast<DISPID>(known - handlers_.begin());
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        if (id == kTagName) {
            if (!(flags & DISPATCH_PROPERTYGET) || tag_.empty())
                return DISP_E_MEMBERNOTFOUND;
            if (result) {
                VariantClear(result);
                Variant tag = Variant::FromUtf8(tag_);
                VariantCopy(result, &tag);
            }
            return S_OK;
        }
        const std::size_t index = static_cast<std::size_t>(id - kFirstHandler);
        if (id < kFirstHandler || index >= handlers_.size())
            return DISP_E_MEMBERNOTFOUND;
        // Reading a handler would need the page, which is waiting for us; only null can be written.
        if (!(flags & DISPATCH_PROPERTYPUT))
            return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        const VARTYPE vt = params->rgvarg[0].vt;
        if (vt != VT_NULL && vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        auto session = session_.lock();
        if (!session)
            return E_FAIL;
        session->ClearHandler(element_, handlers_[index]);
        return S_OK;
    }
    const ElementRef& Element() const { return element_; }

private:
    static constexpr DISPID kTagName = 1;
    static constexpr DISPID kFirstHandler = 100;
    ~ElementDispatch() = default;
    ElementRef element_;
    std::string tag_;
    std::weak_ptr<PageSession> session_;
    std::vector<std::string> handlers_;
};

// A collection of elements as it was when the page passed it: length and item(index).
class CollectionDispatch final : public PageDispatch {
public:
    explicit CollectionDispatch(std::vector<Variant> items) : items_(std::move(items)) {}
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (count != 1 || !names[0])
            return DISP_E_UNKNOWNNAME;
        if (EqualsNoCase(std::u16string_view(names[0]), u"length"))
            ids[0] = kLength;
        else if (EqualsNoCase(std::u16string_view(names[0]), u"item"))
            ids[0] = DISPID_VALUE;
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* arg_error) override
    {
        if (!params)
            return E_INVALIDARG;
        if (id == kLength) {
            if (!(flags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            if (result) {
                VariantClear(result);
                result->vt = VT_I4;
                result->lVal = static_cast<LONG>(items_.size());
            }
            return S_OK;
        }
        if (id != DISPID_VALUE || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        if (params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        LONG index = 0;
        if (!Variant(params->rgvarg[0]).ToLong(index)) {
            if (arg_error)
                *arg_error = 0;
            return DISP_E_TYPEMISMATCH;
        }
        // As the page's own collections: an index outside gives null, not an error.
        if (result) {
            VariantClear(result);
            if (index >= 0 && static_cast<std::size_t>(index) < items_.size())
                VariantCopy(result, &items_[static_cast<std::size_t>(index)]);
            else
                result->vt = VT_NULL;
        }
        return S_OK;
    }

private:
    static constexpr DISPID kLength = 1;
    ~CollectionDispatch() = default;
    std::vector<Variant> items_;
};

// The page's side of an object's connection point: each event goes to the page session that
// handed the object to script, while that session lives.
class PageEventSink final : public PageDispatch {
public:
    PageEventSink(std::weak_ptr<PageSession> page, long object) : page_(std::move(page)), object_(object) {}
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override
    {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (auto page = page_.lock())
            page->OnObjectEvent(object_, id, params);
        return S_OK;
    }

private:
    ~PageEventSink() = default;
    std::weak_ptr<PageSession> page_;
    long object_;
};

} // namespace

IDispatch* NewElementDispatch(const ElementRef& element)
{
    return new ElementDispatch(element, {}, {});
}

namespace {

// What every page's session starts with, the same for all pages: a page made ahead has it done.
const SessionSetup& CommonSetup()
{
    static const SessionSetup setup{
        {"Page.enable", Json::object()},
        {"Page.setLifecycleEventsEnabled", {{"enabled", true}}},
        {"Runtime.enable", Json::object()},
        {"Runtime.addBinding", {{"name", kCallBinding}}},
        {"Page.addScriptToEvaluateOnNewDocument", {{"source", BridgeScript()}}},
        {"Page.addScriptToEvaluateOnNewDocument", {{"source", FlashObjectScript()}}},
        {"Fetch.enable",
         {{"patterns", Json::array({
                           {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
                           {{"urlPattern", std::string(kBridgeBase) + "*"}, {"requestStage", "Request"}},
                           {{"urlPattern", std::string(kResourceBase) + "*"}, {"requestStage", "Request"}},
                       })}}},
    };
    return setup;
}

} // namespace

bool ElementOf(IDispatch* object, ElementRef* element)
{
    auto* known = dynamic_cast<ElementDispatch*>(object);
    if (!known)
        return false;
    *element = known->Element();
    return true;
}

PageSession::PageSession(WebBrowser* owner, WebBrowserEvents* events, HWND hwnd)
    : owner_(owner), events_(events), hwnd_(hwnd)
{
}

PageSession::~PageSession()
{
    DropObjects();
    if (browser_ && !session_.empty()) {
        browser_->Detach(session_);
        if (browser_->Alive())
            browser_->Post("Target.closeTarget", {{"targetId", target_}});
    }
}

CallResult PageSession::Call(const std::string& method, const Json& params, DWORD timeout_ms)
{
    if (!Live())
        return {false, {}, "no page"};
    return browser_->Call(method, params, session_, timeout_ms);
}

void PageSession::Post(const std::string& method, const Json& params)
{
    if (Live())
        browser_->Post(method, params, session_);
}

bool PageSession::EnsureSession()
{
    if (Live())
        return true;
    if (browser_ && !session_.empty())
        browser_->Detach(session_);
    session_.clear();
    forget_blank_ = false;
    debugger_on_ = false;
    frames_.clear();
    contexts_.clear();
    browser_ = Browser::Get();
    if (!browser_) {
        return false;
    }
    Inbox& inbox = Inbox::Current();
    inbox.EnsurePump();
    if (std::optional<SparePage> spare = TakeSparePage(browser_, width_, height_, CommonSetup())) {
        target_ = spare->target;
        session_ = spare->session;
        if (SetUpSession(true))
            return true;
        // Gone before it was taken (its renderer crashed, say): a target of our own then.
        browser_->Detach(session_);
        browser_->Post("Target.closeTarget", {{"targetId", target_}});
        session_.clear();
        frames_.clear();
        contexts_.clear();
        if (!browser_->Alive())
            return false;
    }
    CallResult made = browser_->Call("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true},
                                                             {"width", width_}, {"height", height_}});
    if (!made.ok) {
        return false;
    }
    target_ = made.result.value("targetId", "");
    CallResult attached = browser_->Call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}});
    if (!attached.ok)
        return false;
    session_ = attached.result.value("sessionId", "");
    return SetUpSession(false);
}

bool PageSession::SetUpSession(bool common_done)
{
    top_frame_ = target_;
    forget_blank_ = true;
    browser_->Attach(session_, weak_from_this(), Inbox::CurrentWeak());
    if (!common_done)
        for (const auto& [method, params] : CommonSetup())
            if (!Call(method, params).ok)
                return false;
    // The screencast waits for each frame's acknowledgement, which only a routed session gives.
    return std::all_of(start_scripts_.begin(), start_scripts_.end(),
                       [&](const std::string& script) {
                           return Call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}}).ok;
                       }) &&
           Call("Emulation.setDeviceMetricsOverride",
                {{"width", width_}, {"height", height_}, {"deviceScaleFactor", 1}, {"mobile", false}})
               .ok &&
           Call("Page.startScreencast", {{"format", "png"}, {"everyNthFrame", 1}}).ok;
}

void PageSession::Resize(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == width_ && height == height_))
        return;
    width_ = width;
    height_ = height;
    Post("Emulation.setDeviceMetricsOverride", {{"width", width_}, {"height", height_}, {"deviceScaleFactor", 1},
                                                {"mobile", false}});
}

void PageSession::AddStartScript(const std::string& script)
{
    start_scripts_.push_back(script);
    if (Live())
        Call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}});
}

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

void PageSession::FailNavigation(const std::string& url, HRESULT status)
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
    return top == frames_.end() ? std::string() : top->second.url;
}

std::string PageSession::Title()
{
    ScriptResult title = Evaluate({}, "document.title");
    return title.hr == S_OK && title.value.is_string() ? title.value.get<std::string>() : std::string();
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

void PageSession::OnGone(const std::string& session)
{
    if (session != session_)
        return; // a session of a browser replaced since
    if (browser_ && !session_.empty())
        browser_->Detach(session_);
    session_.clear();
    frames_.clear();
    contexts_.clear();
    DropObjects();
    FailNavigation(loading_url_, INET_E_DOWNLOAD_FAILURE);
}

void PageSession::OnEvent(const std::string& method, const Json& params)
{
    auto keep = shared_from_this();
    if (method == "Fetch.requestPaused") {
        OnRequestPaused(params);
    } else if (method == "Page.frameNavigated") {
        OnFrameNavigated(params["frame"]);
    } else if (method == "Page.lifecycleEvent") {
        OnLifecycle(params);
    } else if (method == "Page.frameDetached") {
        frames_.erase(params.value("frameId", ""));
    } else if (method == "Runtime.executionContextCreated") {
        const Json& context = params["context"];
        const Json& aux = context.contains("auxData") ? context["auxData"] : Json::object();
        if (aux.value("isDefault", false))
            contexts_[aux.value("frameId", "")] = context.value("id", 0);
    } else if (method == "Runtime.executionContextDestroyed") {
        const int id = params.value("executionContextId", 0);
        if (auto stop = bridge_stops_.find(id); stop != bridge_stops_.end()) {
            unreported_stops_.erase(stop->second.value("scriptId", ""));
            bridge_stops_.erase(stop);
        }
        for (auto it = contexts_.begin(); it != contexts_.end();)
            it = it->second == id ? contexts_.erase(it) : std::next(it);
    } else if (method == "Runtime.executionContextsCleared") {
        contexts_.clear();
        bridge_stops_.clear();
        unreported_stops_.clear();
    } else if (method == "Runtime.bindingCalled") {
        OnBindingCalled(params);
    } else if (method == "Debugger.paused") {
        OnPaused(params);
    } else if (method == "Page.javascriptDialogOpening") {
        // Nobody can answer a page's alert here; it would hold the page forever.
        Post("Page.handleJavaScriptDialog", {{"accept", true}});
    } else if (method == "Page.screencastFrame") {
        Post("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}});
        if (frame_sink_)
            if (auto png = Base64Decode(params.value("data", "")))
                frame_sink_(*png);
    }
}

void PageSession::OnRequestPaused(const Json& params)
{
    const std::string url = params["request"].value("url", "");
    if (StartsWith(url, kBridgeBase))
        OnBridgeRequest(params);
    else if (StartsWith(url, kResourceBase))
        OnResourceRequest(params);
    else if (params.value("resourceType", "") == "Document")
        OnDocumentRequest(params);
    else
        Post("Fetch.continueRequest", {{"requestId", params.value("requestId", "")}});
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
                   FromEngineUrl(frame.value("url", ""))};
    if (frame.contains("urlFragment"))
        info.url += frame.value("urlFragment", "");
    const bool top = info.parent.empty();
    // Call numbers start again in the new document.
    if (last_answer_ && (top || last_answer_->frame == info.id))
        last_answer_.reset();
    if (top) {
        top_frame_ = info.id;
        frames_.clear();
        DropObjects();
    } else {
        DropFrameObjects(info.id);
    }
    frames_[info.id] = info;
    events_->NavigateComplete2(owner_, info.url, top);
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
    if (name != "load")
        return;
    const bool top = frame == top_frame_;
    auto found = frames_.find(frame);
    if (found == frames_.end() || stopped_)
        return;
    if (top) {
        loading_ = false;
        KillTimer(hwnd_, kLoadTimerId);
        PullCookies(*browser_);
    }
    events_->DocumentComplete(owner_, found->second.url, top);
}

void PageSession::Fulfill(const std::string& request, int status, const std::string& body, const std::string& type)
{
    Post("Fetch.fulfillRequest",
         {{"requestId", request},
          {"responseCode", status},
          {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", type}},
                                           {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
                                           {{"name", "Cache-Control"}, {"value", "no-store"}}})},
          {"body", Base64Encode(body)}});
}

void PageSession::OnBridgeRequest(const Json& params)
{
    const std::string request = params.value("requestId", "");
    const std::string frame = params.value("frameId", "");
    std::string kind = params["request"].value("url", "").substr(sizeof kBridgeBase - 1);
    long number = 0;
    if (auto query = kind.find('?'); query != std::string::npos) {
        if (kind.compare(query, 6, "?call=") == 0)
            number = std::atol(kind.c_str() + query + 6);
        kind.erase(query);
    }
    // The page did not stop for the call its binding announced: that one is stale.
    waiting_call_.reset();
    if (!debugger_on_) {
        // The page calls the host: from now on its calls stop at the bridge's pause, which needs
        // the debugger. Pages that never call keep their scripts' full speed.
        debugger_on_ = true;
        Post("Debugger.enable", {{"maxScriptsCacheSize", 0}});
    }
    if (last_answer_ && number && last_answer_->frame == frame && last_answer_->number == number) {
        // Answered already, before the page could take it: the host does not run it twice.
        auto last = *std::exchange(last_answer_, std::nullopt);
        Fulfill(request, last.status, last.body, last.type.c_str());
        return;
    }
    AnswerCall(frame, kind, RequestBody(params["request"]),
               [this, request](int status, const std::string& answer, const char* type) {
                   Fulfill(request, status, answer, type);
               });
}

void PageSession::OnBindingCalled(const Json& params)
{
    if (params.value("name", "") != kCallBinding)
        return;
    const int context = params.value("executionContextId", 0);
    const std::string payload = params.value("payload", "");
    // "<kind> <call number> <JSON body>"
    const auto first = payload.find(' ');
    const auto second = first == std::string::npos ? first : payload.find(' ', first + 1);
    std::string frame;
    for (auto& [id, known] : contexts_)
        if (known == context)
            frame = id;
    waiting_call_.reset();
    if (second == std::string::npos || frame.empty())
        return;
    WaitingCall call{frame, context, payload.substr(0, first),
                     std::atol(payload.substr(first + 1, second - first - 1).c_str()), payload.substr(second + 1)};
    auto stop = bridge_stops_.find(context);
    if (stop == bridge_stops_.end()) {
        // Where this document's bridge stops is learnt from its first pause.
        waiting_call_ = std::move(call);
        return;
    }
    // The page stops right after its binding call; the answer and the command that goes on are
    // taken in order once it has, so neither needs to wait for the pause to be reported.
    unreported_stops_.insert(stop->second.value("scriptId", ""));
    AnswerWaitingCall(call, stop->second);
}

void PageSession::OnPaused(const Json& params)
{
    const Json& frames = params["callFrames"];
    const Json top = frames.is_array() && !frames.empty() ? frames[0] : Json::object();
    const Json location = top.contains("location") ? top["location"] : Json::object();
    if (unreported_stops_.erase(location.value("scriptId", "")))
        return; // answered and sent on already
    std::optional<WaitingCall> call = std::exchange(waiting_call_, std::nullopt);
    // Only the bridge's own pause is answered; any other (a debugger statement of the page's)
    // goes on at once.
    if (!call || top.value("functionName", "") != "__zuntWait") {
        Post("Debugger.resume");
        return;
    }
    bridge_stops_[call->context] = location;
    AnswerWaitingCall(*call, location);
}

void PageSession::AnswerWaitingCall(const WaitingCall& call, const Json& stop)
{
    const int context = call.context;
    const long number = call.number;
    const std::string frame = call.frame;
    AnswerCall(frame, call.kind, call.body,
               [this, context, number, frame, stop](int status, const std::string& answer, const char* type) {
                   last_answer_ = LastAnswer{frame, number, status, answer, type};
                   // The answer goes in as arguments, never as script text.
                   Post("Runtime.callFunctionOn",
                        {{"executionContextId", context},
                         {"functionDeclaration", "function(n, s, a) { __zunt.answer(n, s, a); }"},
                         {"arguments", Json::array({{{"value", number}}, {{"value", status}}, {{"value", answer}}})}});
                   // Debugger.resume could overtake the answer (the browser sends it by another
                   // way); going on to the stop itself keeps the order, and the place is not
                   // reached again in this call.
                   Post("Debugger.continueToLocation", {{"location", stop}});
               });
}

void PageSession::AnswerCall(const std::string& frame, const std::string& kind, const std::string& text,
                             const std::function<void(int, const std::string&, const char*)>& reply)
{
    auto found = frames_.find(frame);
    if (kind == "close" && frame == top_frame_) {
        // Closing its own window needs no permission: nothing of the host runs.
        Json body = Json::parse(text, nullptr, false);
        return_value_ = body.is_object() && body.contains("returnValue") ? body["returnValue"] : Json();
        PostMessage(hwnd_, kWebClose, 0, 0);
        reply(200, "{\"value\":null}", "application/json");
        return;
    }
    if (kind == "resize") {
        // The window is the host's: it hears the request as the browser's size events.
        Json body = Json::parse(text, nullptr, false);
        if (frame != top_frame_ || !body.is_object()) {
            reply(403, "Access is denied.", "text/plain");
            return;
        }
        auto keep = shared_from_this();
        ++bridge_depth_;
        if (body.contains("width") && body["width"].is_number())
            events_->WindowSetWidth(owner_, body["width"].get<long>());
        if (body.contains("height") && body["height"].is_number())
            events_->WindowSetHeight(owner_, body["height"].get<long>());
        --bridge_depth_;
        reply(200, "{\"value\":null}", "application/json");
        return;
    }
    const bool allowed = found != frames_.end() && events_->AllowExternal(owner_, found->second.url, frame == top_frame_);
    // Any page may make and script the controls whose classes say they are safe for it; the
    // host's own object and everything else need the host's leave.
    const bool object_call = kind == "embed" || kind == "create" || kind == "place" || kind == "get" ||
                             kind == "put" || kind == "invoke";
    if (found == frames_.end() || (!allowed && !object_call)) {
        reply(403, "Access is denied.", "text/plain");
        return;
    }
    Json body = Json::parse(text, nullptr, false);
    if (!body.is_object()) {
        reply(400, "Bad call.", "text/plain");
        return;
    }
    ++bridge_depth_;
    const bool was_trusted = trusted_call_;
    trusted_call_ = allowed;
    Json events = Json::array();
    const std::string was_frame = call_frame_;
    Json* was_events = call_events_;
    call_frame_ = frame;
    call_events_ = &events;
    Json answer = BridgeCall(kind, body, frame);
    call_frame_ = was_frame;
    call_events_ = was_events;
    trusted_call_ = was_trusted;
    --bridge_depth_;
    if (bridge_depth_ == 0) {
        // The calling document applies its own before its script goes on.
        if (auto mine = pending_clears_.find(frame); mine != pending_clears_.end()) {
            answer["clear"] = std::move(mine->second);
            pending_clears_.erase(mine);
        }
        FlushHandlerClears();
    }
    if (!events.empty())
        answer["events"] = std::move(events);
    reply(200, answer.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    if (bridge_depth_ == 0)
        for (auto& [method, params] : std::exchange(deferred_, {}))
            PostOrDefer(method, params);
}

namespace {

std::string ContentType(const std::string& name)
{
    auto ends = [&](std::string_view suffix) {
        if (name.size() < suffix.size())
            return false;
        for (std::size_t i = 0; i < suffix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) != suffix[i])
                return false;
        return true;
    };
    if (ends(".png"))
        return "image/png";
    if (ends(".gif"))
        return "image/gif";
    if (ends(".jpg") || ends(".jpeg"))
        return "image/jpeg";
    if (ends(".css"))
        return "text/css";
    if (ends(".js"))
        return "text/javascript";
    return "text/html";
}

// The module named in a res:// address: a loaded library, or the main program by its file name.
HMODULE ResourceModule(const std::string& name)
{
    if (HMODULE module = GetModuleHandle(name.c_str()))
        return module;
    char path[1024];
    const DWORD length = GetModuleFileName(nullptr, path, sizeof path);
    std::string main(path, length < sizeof path ? length : 0);
    if (auto slash = main.find_last_of("\\/"); slash != std::string::npos)
        main.erase(0, slash + 1);
    auto lower = [](std::string text) {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return lower(main) == lower(name) ? GetModuleHandle(nullptr) : nullptr;
}

} // namespace

void PageSession::OnResourceRequest(const Json& params)
{
    const std::string request = params.value("requestId", "");
    // res://<module>[/<type>]/<name>: the type defaults to HTML.
    std::string rest = FromEngineUrl(params["request"].value("url", "")).substr(6);
    if (auto query = rest.find_first_of("?"); query != std::string::npos)
        rest.erase(query);
    if (StartsWith(rest, kPlayerFolder)) {
        OnPlayerFileRequest(request, rest.substr(sizeof kPlayerFolder - 1));
        return;
    }
    if (StartsWith(rest, kLocalFolder)) {
        OnLocalFileRequest(request, rest.substr(sizeof kLocalFolder - 1), params.value("frameId", ""));
        return;
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = rest.find('/', start);
        parts.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    HMODULE module = parts.size() >= 2 ? ResourceModule(parts[0]) : nullptr;
    const std::string& name = parts.back();
    HRSRC found = nullptr;
    if (module) {
        // A type of digits is a numbered type, as in res://module/23/page.htm.
        std::string type_text = parts.size() >= 3 ? parts[1] : std::string();
        if (!type_text.empty() && std::all_of(type_text.begin(), type_text.end(), ::isdigit))
            type_text = "#" + type_text;
        found = FindResource(module, name.c_str(), type_text.empty() ? RT_HTML : type_text.c_str());
    }
    const void* data = found ? LockResource(LoadResource(module, found)) : nullptr;
    if (!data) {
        Fulfill(request, 404, "Not found.", "text/plain");
        return;
    }
    Fulfill(request, 200, std::string(static_cast<const char*>(data), SizeofResource(module, found)), ContentType(name));
}

namespace {

// The PARAM elements of an object element, as the bag a control loads its properties from.
class ParamBag final : public fw::IPropertyBag {
public:
    explicit ParamBag(const Json& params)
    {
        if (params.is_object())
            for (auto& [name, value] : params.items())
                if (value.is_string())
                    values_.emplace_back(Lower(ToUtf16Lossy(name)), ToUtf16Lossy(value.get<std::string>()));
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IID_IUnknown || iid == fw::IID_IPropertyBag ? static_cast<fw::IPropertyBag*>(this) : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // The bag lives on the caller's stack for the one Load call.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(const char16_t* name, VARIANT* value, IUnknown*) override
    {
        if (!name || !value)
            return E_POINTER;
        const std::u16string wanted = Lower(name);
        for (const auto& [key, text] : values_)
            if (key == wanted) {
                VariantClear(value);
                value->vt = VT_BSTR;
                value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                return S_OK;
            }
        return E_INVALIDARG;
    }
    HRESULT Write(const char16_t*, VARIANT*) override { return E_NOTIMPL; }

private:
    static std::u16string Lower(std::u16string text)
    {
        for (auto& c : text)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        return text;
    }
    std::vector<std::pair<std::u16string, std::u16string>> values_;
};

// {7DD95801-9882-11CF-9FA9-00AA006C42C4} and {7DD95802-...}: the categories of controls that
// may be scripted, and initialised from a page's data, by any page.
constexpr CATID kSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
constexpr CATID kSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

RECT RectOf(const Json& rect)
{
    if (!rect.is_object())
        return RECT{};
    return RECT{rect.value("left", 0), rect.value("top", 0), rect.value("right", 0), rect.value("bottom", 0)};
}

} // namespace

// A control of an object element: made by its class id, loaded from the element's PARAMs, told
// the page's address and shown as a child of the page's window over the element's box.
Json PageSession::Embed(const Json& body, const std::string& frame)
{
    CLSID clsid{};
    const std::u16string text = ToUtf16Lossy("{" + body.value("clsid", "") + "}");
    ComPtr<IDispatch> object;
    if (FAILED(CLSIDFromString(text.c_str(), &clsid)) || (!trusted_call_ && !IsClassOfCategory(clsid, kSafeForScripting)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid())))
        return Json{{"error", "Automation server can't create object"}};
    ComPtr<fw::IPersistPropertyBag> persist;
    if (SUCCEEDED(object.As(fw::IID_IPersistPropertyBag, persist))) {
        // A page's PARAMs reach only a control that says it is safe to load them.
        ParamBag bag(trusted_call_ || IsClassOfCategory(clsid, kSafeForInitializing)
                         ? (body.contains("params") ? body["params"] : Json())
                         : Json());
        if (FAILED(persist->Load(&bag, nullptr)))
            persist->InitNew();
    }
    const long id = next_object_++;
    ComPtr<fw::IInPlaceControl> site;
    if (SUCCEEDED(object.As(fw::IID_IInPlaceControl, site))) {
        auto found = frames_.find(frame);
        site->SetContainerPage(found != frames_.end() ? found->second.url.c_str() : "");
        const RECT rect = RectOf(body.contains("rect") ? body["rect"] : Json());
        if (FAILED(site->InPlaceActivate(hwnd_, &rect)))
            return Json{{"error", "The control could not be shown"}};
        embedded_[id] = site;
    }
    objects_[id] = object;
    object_frames_[id] = frame;
    if (!trusted_call_)
        scriptable_.insert(id);
    AdviseEvents(id);
    return Json{{"value", {{"$obj", id}}}};
}

void PageSession::DropObjects()
{
    for (auto& [id, site] : embedded_)
        site->InPlaceDeactivate();
    embedded_.clear();
    while (!advised_.empty())
        Unadvise(advised_.begin()->first);
    objects_.clear();
    object_frames_.clear();
    scriptable_.clear();
}

void PageSession::DropFrameObjects(const std::string& frame)
{
    std::vector<long> gone;
    for (auto& [id, owner] : object_frames_)
        if (owner == frame)
            gone.push_back(id);
    for (long id : gone) {
        if (auto site = embedded_.find(id); site != embedded_.end()) {
            site->second->InPlaceDeactivate();
            embedded_.erase(site);
        }
        Unadvise(id);
        objects_.erase(id);
        object_frames_.erase(id);
        scriptable_.erase(id);
    }
}

void PageSession::AdviseEvents(long id)
{
    auto object = objects_.find(id);
    if (object == objects_.end())
        return;
    ComPtr<IProvideClassInfo> provider;
    ComPtr<ITypeInfo> coclass;
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> type;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    IID events{};
    if (FAILED(object->second.As(IID_IProvideClassInfo, provider)) || FAILED(provider->GetClassInfo(coclass.Put())) ||
        FAILED(DefaultSourceOf(coclass.Get(), &events)) || FAILED(coclass->GetContainingTypeLib(library.Put(), nullptr)) ||
        FAILED(library->GetTypeInfoOfGuid(events, type.Put())) ||
        FAILED(object->second.As(IID_IConnectionPointContainer, container)) ||
        FAILED(container->FindConnectionPoint(events, point.Put())))
        return;
    auto* sink = new PageEventSink(weak_from_this(), id);
    DWORD cookie = 0;
    if (SUCCEEDED(point->Advise(sink, &cookie)))
        advised_[id] = Advised{point, cookie, type};
    sink->Release();
}

void PageSession::Unadvise(long id)
{
    auto found = advised_.find(id);
    if (found == advised_.end())
        return;
    Advised advised = found->second;
    advised_.erase(found);
    advised.point->Unadvise(advised.cookie);
}

Json PageSession::BridgeCall(const std::string& kind, const Json& body, const std::string& frame)
{
    auto error = [](const std::string& text) { return Json{{"error", text}}; };
    if (kind == "embed")
        return Embed(body, frame);
    if (kind == "place") {
        const long id = body.value("obj", 0L);
        auto found = embedded_.find(id);
        if (found == embedded_.end() || (!trusted_call_ && !(scriptable_.count(id) && object_frames_[id] == frame)))
            return error("Object doesn't support this property or method");
        const RECT rect = RectOf(body.contains("rect") ? body["rect"] : Json());
        found->second->SetObjectRects(&rect);
        return Json{{"value", true}};
    }
    if (kind == "create") {
        CLSID clsid{};
        const std::u16string progid = ToUtf16Lossy(body.value("progid", ""));
        ComPtr<IDispatch> object;
        if (FAILED(CLSIDFromProgID(progid.c_str(), &clsid)) || (!trusted_call_ && !IsClassOfCategory(clsid, kSafeForScripting)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                    object.PutVoid())))
            return error("Automation server can't create object");
        const long id = next_object_++;
        objects_[id] = object;
        object_frames_[id] = frame;
        if (!trusted_call_)
            scriptable_.insert(id);
        AdviseEvents(id);
        return Json{{"value", {{"$obj", id}}}};
    }
    IDispatch* target = nullptr;
    if (kind == "call" || kind == "xget") {
        target = external_.Get();
    } else {
        const long id = body.value("obj", 0L);
        auto object = objects_.find(id);
        // Without the host's leave, only the safe objects this frame made (and what they gave it).
        const bool reachable = trusted_call_ || (scriptable_.count(id) && object_frames_[id] == frame);
        if (object != objects_.end() && reachable)
            target = object->second.Get();
    }
    if (!target && kind == "xget")
        return Json{{"method", true}}; // calling it then fails as a call always did
    if (!target)
        return error("Object doesn't support this property or method");

    const std::u16string name = ToUtf16Lossy(body.value("name", ""));
    WORD flags = DISPATCH_METHOD;
    std::vector<Variant> args;
    if (kind == "get" || kind == "xget") {
        flags = DISPATCH_PROPERTYGET;
    } else if (kind == "put") {
        flags = DISPATCH_PROPERTYPUT;
        args.emplace_back();
        if (!FromJson(body.contains("value") ? body["value"] : Json(), frame, &args.back()))
            return error("Type mismatch");
    } else if (kind == "call" || kind == "invoke") {
        const Json list = body.contains("args") ? body["args"] : Json::array();
        for (auto& arg : list) {
            args.emplace_back();
            if (!FromJson(arg, frame, &args.back()))
                return error("Type mismatch");
        }
    } else {
        return error("Unknown call");
    }
    Variant result;
    const HRESULT hr = DispatchByName(target, name, flags, args.data(), static_cast<UINT>(args.size()), &result);
    if (kind == "get" && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT))
        return Json{{"method", true}};
    // A name window.external does not know stays a function whose call fails, as before
    // properties could be read, so that feature tests of the host keep working.
    if (kind == "xget" && (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_UNKNOWNNAME))
        return Json{{"method", true}};
    if (FAILED(hr))
        return error(hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND
                         ? "Object doesn't support this property or method"
                         : "Call failed");
    return Json{{"value", ToJson(result, frame)}};
}

Json PageSession::ToJson(const VARIANT& value, const std::string& frame)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return nullptr;
    case VT_BOOL:
        return value.boolVal != VARIANT_FALSE;
    case VT_R8:
        return value.dblVal;
    case VT_DISPATCH: {
        if (!value.pdispVal)
            return nullptr;
        ElementRef element;
        if (ElementOf(value.pdispVal, &element))
            return element.frame == frame ? Json{{"$el", element.id}} : Json();
        const long id = next_object_++;
        objects_[id] = ComPtr<IDispatch>(value.pdispVal);
        object_frames_[id] = frame;
        if (!trusted_call_)
            scriptable_.insert(id);
        return Json{{"$obj", id}};
    }
    case VT_BSTR: {
        std::string text;
        Variant(value).ToUtf8(text);
        return text;
    }
    default: {
        LONG number = 0;
        if (Variant(value).ToLong(number))
            return number;
        std::string text;
        if (Variant(value).ToUtf8(text))
            return text;
        return nullptr;
    }
    }
}

bool PageSession::FromJson(const Json& value, const std::string& frame, VARIANT* out)
{
    Variant converted;
    if (value.is_string()) {
        converted = Variant::FromUtf8(value.get<std::string>());
    } else if (value.is_boolean()) {
        converted = Variant(value.get<bool>());
    } else if (value.is_number_integer() && value.get<long long>() >= INT32_MIN && value.get<long long>() <= INT32_MAX) {
        converted = Variant(static_cast<LONG>(value.get<long long>()));
    } else if (value.is_number()) {
        converted.vt = VT_R8;
        converted.dblVal = value.get<double>();
    } else if (value.is_null()) {
        converted.vt = VT_NULL;
    } else if (value.is_object() && value.contains("$el")) {
        ElementRef ref{frame, value["$el"].get<long>(), std::nullopt};
        const Json& box = value.contains("box") ? value["box"] : Json();
        if (box.is_array() && box.size() == 4 && std::all_of(box.begin(), box.end(), [](const Json& v) { return v.is_number(); }))
            ref.box = RECT{static_cast<LONG>(std::floor(box[0].get<double>())), static_cast<LONG>(std::floor(box[1].get<double>())),
                           static_cast<LONG>(std::ceil(box[2].get<double>())), static_cast<LONG>(std::ceil(box[3].get<double>()))};
        const Json& tag = value.contains("tag") ? value["tag"] : Json();
        IDispatch* element = new ElementDispatch(ref, tag.is_string() ? tag.get<std::string>() : std::string(),
                                                 weak_from_this());
        converted = Variant(element);
        element->Release();
    } else if (value.is_object() && value.contains("$col") && value["$col"].is_array()) {
        std::vector<Variant> items;
        for (const Json& item : value["$col"]) {
            items.emplace_back();
            if (!FromJson(item, frame, &items.back()))
                return false;
        }
        IDispatch* collection = new CollectionDispatch(std::move(items));
        converted = Variant(collection);
        collection->Release();
    } else if (value.is_object() && value.contains("$obj")) {
        auto object = objects_.find(value["$obj"].get<long>());
        if (object == objects_.end())
            return false;
        converted = Variant(object->second.Get());
    } else {
        return false;
    }
    VariantClear(out);
    return SUCCEEDED(VariantCopy(out, &converted));
}

void PageSession::ClearHandler(const ElementRef& element, const std::string& name)
{
    // One run for all the writes of a call: a collection of a whole page is thousands of them.
    Json& list = pending_clears_[element.frame];
    if (list.empty() || list.back()[0] != element.id)
        list.push_back(Json::array({element.id, Json::array()}));
    list.back()[1].push_back(name);
    if (bridge_depth_ == 0)
        FlushHandlerClears();
}

void PageSession::FlushHandlerClears()
{
    auto pending = std::move(pending_clears_);
    pending_clears_.clear();
    for (auto& [frame, list] : pending)
        Evaluate(frame, "__zunt.ops.clearHandlers(" + list.dump(-1, ' ', false, Json::error_handler_t::replace) + ")",
                 false);
}

namespace {

bool RefusedAsBusy(const CallResult& done)
{
    if (!done.ok || !done.result.contains("exceptionDetails"))
        return false;
    const Json& details = done.result["exceptionDetails"];
    return details.contains("exception") && details["exception"].value("value", Json()) == kBusyMark;
}

} // namespace

ScriptResult PageSession::Evaluate(const std::string& frame, const std::string& expression, bool wait)
{
    ScriptResult outcome;
    if (!Live()) {
        outcome.error = "no page";
        return outcome;
    }
    if (wait && bridge_depth_ > 0) {
        outcome.hr = RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
        return outcome;
    }
    // The protocol runs scripts even while the page is stopped in its own call to the host; ours
    // must not run inside that call, so they give way then (see PostScript).
    Json params{{"expression", std::string(kBusyCheck) + expression}, {"returnByValue", true}, {"awaitPromise", true}};
    if (!frame.empty() && frame != top_frame_) {
        auto context = contexts_.find(frame);
        if (context == contexts_.end()) {
            outcome.hr = E_INVALIDARG;
            outcome.error = "no such frame";
            return outcome;
        }
        params["contextId"] = context->second;
    }
    if (!wait) {
        PostOrDefer("Runtime.evaluate", params);
        outcome.hr = S_OK;
        return outcome;
    }
    CallResult done = Call("Runtime.evaluate", params);
    for (int tries = 0; tries < kBusyTries && RefusedAsBusy(done); ++tries)
        done = Call("Runtime.evaluate", params);
    if (!done.ok) {
        if (Live())
            Post("Runtime.terminateExecution");
        outcome.error = done.error;
        return outcome;
    }
    if (done.result.contains("exceptionDetails")) {
        const Json& details = done.result["exceptionDetails"];
        outcome.hr = DISP_E_EXCEPTION;
        outcome.error = details.contains("exception") ? details["exception"].value("description", "")
                                                      : details.value("text", "");
        return outcome;
    }
    outcome.hr = S_OK;
    const Json& result = done.result["result"];
    outcome.value = result.contains("value") ? result["value"] : Json();
    return outcome;
}

ScriptResult PageSession::Op(const std::string& frame, const std::string& op, const Json& args)
{
    return Evaluate(frame, "__zunt.ops[" + Json(op).dump() + "](..." + args.dump() + ")");
}

HRESULT PageSession::FireObjectEvent(IDispatch* object, const std::string& name, const Json& args)
{
    for (auto& [id, held] : objects_)
        if (held.Get() == object)
            return DeliverEvent(id, name, args);
    return E_INVALIDARG;
}

void PageSession::OnObjectEvent(long id, DISPID event, const DISPPARAMS* params)
{
    auto advised = advised_.find(id);
    BSTR text = nullptr;
    if (advised == advised_.end() || !objects_.count(id) ||
        FAILED(advised->second.events->GetDocumentation(event, &text, nullptr, nullptr, nullptr)))
        return;
    const std::string name = Bstr::Adopt(text).Utf8();
    // What the event hands over belongs to the page as the object does: a safe object's gifts
    // are safe for the frame too.
    const bool was_trusted = trusted_call_;
    trusted_call_ = !scriptable_.count(id);
    const std::string& frame = object_frames_[id];
    Json args = Json::array();
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
        Variant value;
        VariantCopyInd(&value, &params->rgvarg[i - 1]);
        args.push_back(ToJson(value, frame));
    }
    trusted_call_ = was_trusted;
    DeliverEvent(id, name, args);
}

HRESULT PageSession::DeliverEvent(long id, const std::string& name, const Json& args)
{
    auto owner = object_frames_.find(id);
    if (owner == object_frames_.end())
        return E_INVALIDARG;
    const std::string frame = owner->second;
    auto found = frames_.find(frame);
    if (found == frames_.end())
        return E_ACCESSDENIED;
    // As for calls: a safe object serves the frame that made it; any other object's events need
    // the host's leave for that frame as it is now.
    if (!scriptable_.count(id) && !events_->AllowExternal(owner_, found->second.url, frame == top_frame_))
        return E_ACCESSDENIED;
    const Json fire{{"obj", id}, {"name", name}, {"args", args}};
    if (call_events_ && call_frame_ == frame) {
        call_events_->push_back(fire);
        return S_OK;
    }
    Evaluate(frame, "__zunt.ops.fire(" + fire.dump(-1, ' ', false, Json::error_handler_t::replace) + ")", false);
    return S_OK;
}

void PageSession::PostOrDefer(const std::string& method, const Json& params)
{
    if (bridge_depth_ > 0)
        deferred_.emplace_back(method, params);
    else if (method == "Runtime.evaluate" && Live())
        PostScript(browser_, session_, params, 0);
    else
        Post(method, params);
}

// A script that reached the page while the page was stopped in its own call gave way: it goes
// again, behind the answer that lets the page go on.
void PageSession::PostScript(const std::shared_ptr<Browser>& browser, const std::string& session, const Json& params,
                             int tries)
{
    std::weak_ptr<Browser> weak = browser;
    browser->CallAsync("Runtime.evaluate", params, session, [weak, session, params, tries](const CallResult& done) {
        if (auto live = weak.lock(); live && tries < kBusyTries && RefusedAsBusy(done))
            PostScript(live, session, params, tries + 1);
    });
}

} // namespace win::web
