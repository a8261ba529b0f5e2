// A page's protocol session: made (or taken ready from the pages made ahead), set up, and the
// router of its events to the files that handle each concern.

#include <platform/web/PageSession.h>

#include <platform/web/Base64.h>
#include <platform/web/Inbox.h>
#include <platform/web/PageScript.h>
#include <platform/web/SparePage.h>

#include <platform/framework/OleControl.h>

#include <algorithm>

namespace win::web {

namespace {

// False, not out of range, when text is shorter than prefix, since compare clamps the count to
// what text holds.
bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What every page's session starts with, the same for all pages: a page made ahead has it done.
const SessionSetup& CommonSetup()
{
    // Sent in this order, one Call each, by SetUpSession when no spare page did it already. New
    // documents run the title, bridge and Flash scripts in the order they were added. Fetch pauses
    // every document request plus every request under the bridge and resource origins, and
    // OnRequestPaused sorts them.
    static const SessionSetup setup{
        {"Page.enable", Json::object()},
        {"Page.setLifecycleEventsEnabled", {{"enabled", true}}},
        {"Runtime.enable", Json::object()},
        {"Runtime.addBinding", {{"name", kTitleBinding}}},
        {"Runtime.addBinding", {{"name", kOpenBinding}}},
        {"Page.addScriptToEvaluateOnNewDocument", {{"source", TitleScript()}}},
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

// A window made for pages will show one soon: the browser's seconds of start begin now, off the
// window's thread, and not when its first page is asked for.
PageSession::PageSession(WebBrowser* owner, WebBrowserEvents* events, HWND hwnd)
    : owner_(owner), events_(events), hwnd_(hwnd)
{
    Browser::StartAhead();
}

PageSession::~PageSession()
{
    // Objects are dropped while the session is still attached. Closing the target is skipped when
    // the browser is no longer alive.
    DropObjects();
    if (browser_ && !session_.empty()) {
        browser_->Detach(session_);
        if (browser_->Alive())
            browser_->Post("Target.closeTarget", {{"targetId", target_}});
    }
}

void PageSession::Post(const std::string& method, const Json& params)
{
    // Does nothing without a live session, so callers may post at any time.
    if (Live())
        browser_->Post(method, params, session_);
}

bool PageSession::EnsureSession()
{
    // A live session is reused. Otherwise every per-session record is reset first, since frame and
    // context ids of an old session mean nothing in a new one.
    if (Live())
        return true;
    if (browser_ && !session_.empty())
        browser_->Detach(session_);
    session_.clear();
    ForgetInput();
    forget_blank_ = false;
    frames_.clear();
    contexts_.clear();
    reading_contexts_.clear();
    // Before the browser is asked for: its start, when one is still under way, is waited for
    // answering what is sent to the window.
    Inbox::Current().EnsurePump();
    browser_ = Browser::Get();
    if (!browser_) {
        return false;
    }
    // A spare page comes with CommonSetup already sent, hence SetUpSession(true); it is asked for
    // at the current size.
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
        reading_contexts_.clear();
        // Without a live browser no target of our own can be made.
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
    // flatten: this session's messages travel over the browser's own connection, addressed by this
    // session id.
    session_ = attached.result.value("sessionId", "");
    return SetUpSession(false);
}

bool PageSession::SetUpSession(bool common_done)
{
    // The main frame's id is its target's id, so the top frame is known before any frameNavigated
    // event.
    top_frame_ = target_;
    forget_blank_ = true;
    // Attached before any Call, so that answers and events for this session reach this object
    // through the current thread's inbox.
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
    // Zero, negative or unchanged sizes send nothing. A new size is kept even without a session,
    // and the next page is made at it.
    if (width <= 0 || height <= 0 || (width == width_ && height == height_))
        return;
    width_ = width;
    height_ = height;
    Post("Emulation.setDeviceMetricsOverride", {{"width", width_}, {"height", height_}, {"deviceScaleFactor", 1},
                                                {"mobile", false}});
}

void PageSession::AddStartScript(const std::string& script)
{
    // Kept so that every later session gets it in SetUpSession. A live session also gets it now,
    // which takes effect from its next document on.
    start_scripts_.push_back(script);
    if (Live())
        Call("Page.addScriptToEvaluateOnNewDocument", {{"source", script}});
}

void PageSession::OnGone(const std::string& session)
{
    if (session != session_)
        return; // a session of a browser replaced since
    // Everything tied to the gone session is dropped, and loading_url_ is reported as failed with
    // INET_E_DOWNLOAD_FAILURE.
    if (browser_ && !session_.empty())
        browser_->Detach(session_);
    session_.clear();
    ForgetInput();
    frames_.clear();
    contexts_.clear();
    reading_contexts_.clear();
    DropObjects();
    FailNavigation(loading_url_, INET_E_DOWNLOAD_FAILURE);
}

void PageSession::OnEvent(const std::string& method, const Json& params)
{
    // Holds a reference for the whole dispatch, so a handler that drops the last outside owner
    // cannot destroy this object under it.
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
        // Only each frame's default, main-world context is recorded here; the reading world's
        // contexts are recorded by ReadingContext.
        if (aux.value("isDefault", false))
            contexts_[aux.value("frameId", "")] = context.value("id", 0);
    } else if (method == "Runtime.executionContextDestroyed") {
        const int id = params.value("executionContextId", 0);
        // The destroyed id is removed by value from both maps, since either may hold it under some
        // frame.
        for (auto* map : {&contexts_, &reading_contexts_})
            for (auto it = map->begin(); it != map->end();)
                it = it->second == id ? map->erase(it) : std::next(it);
    } else if (method == "Runtime.executionContextsCleared") {
        contexts_.clear();
        reading_contexts_.clear();
    } else if (method == "Runtime.bindingCalled") {
        OnBindingCalled(params);
    } else if (method == "Page.javascriptDialogOpening") {
        // Nobody can answer a page's alert here; it would hold the page forever.
        Post("Page.handleJavaScriptDialog", {{"accept", true}});
    } else if (method == "Page.screencastFrame") {
        // The frame is acknowledged before it is decoded, so the next one is not held up. Data
        // that fails to decode is dropped and never reaches the sink.
        Post("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}});
        if (frame_sink_)
            if (auto png = Base64Decode(params.value("data", "")))
                frame_sink_(*png);
    }
}

void PageSession::OnRequestPaused(const Json& params)
{
    const std::string url = params["request"].value("url", "");
    // The bridge and resource origins are checked before the document type, so a document load
    // under either goes to its own handler. Any other paused request continues unchanged.
    if (StartsWith(url, kBridgeBase))
        OnBridgeRequest(params);
    else if (StartsWith(url, kResourceBase))
        OnResourceRequest(params);
    else if (params.value("resourceType", "") == "Document")
        OnDocumentRequest(params);
    else
        Post("Fetch.continueRequest", {{"requestId", params.value("requestId", "")}});
}

void PageSession::Fulfill(const std::string& request, int status, const std::string& body, const std::string& type)
{
    // The body goes base64-encoded, as Fetch.fulfillRequest takes it. no-store keeps the browser
    // from serving a cached answer, and the open CORS header lets any page's script read the
    // response.
    Post("Fetch.fulfillRequest",
         {{"requestId", request},
          {"responseCode", status},
          {"responseHeaders", Json::array({{{"name", "Content-Type"}, {"value", type}},
                                           {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
                                           {{"name", "Cache-Control"}, {"value", "no-store"}}})},
          {"body", Base64Encode(body)}});
}

} // namespace win::web
