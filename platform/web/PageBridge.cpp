// Calls from page script into the host: the bridge's synchronous request to its reserved address,
// paused and answered here once checked against the host's leave, on the page's thread.

#include <platform/web/PageSession.h>

#include <platform/web/Base64.h>
#include <platform/web/PageScript.h>
#include <platform/web/WebMessages.h>

#include <platform/user/User.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace win::web {

namespace {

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

// A size the page asked for, as the host's events take it: any number the page wrote, held to
// what an int holds.
long SizeAsked(const Json& value)
{
    return static_cast<long>(std::clamp(value.get<double>(), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Calls of pages being answered on this thread, of any page.
thread_local int calls_open = 0;

} // namespace

bool PageSession::CallOpenOnThread()
{
    return calls_open > 0;
}

// The page waits in its synchronous request until the answer fulfils it; the browser holds the
// member's input and our scripts for the page meanwhile and delivers them after, in order.
void PageSession::OnBridgeRequest(const Json& params)
{
    const std::string request = params.value("requestId", "");
    const std::string frame = params.value("frameId", "");
    std::string kind = params["request"].value("url", "").substr(sizeof kBridgeBase - 1);
    if (auto query = kind.find('?'); query != std::string::npos)
        kind.erase(query);
    AnswerCall(frame, kind, RequestBody(params["request"]),
               [this, request](int status, const std::string& answer, const char* type) {
                   Fulfill(request, status, answer, type);
               });
}

// The frame whose document runs in a script context; "" for none known.
std::string PageSession::FrameOfContext(int context) const
{
    for (const auto& [id, known] : contexts_)
        if (known == context)
            return id;
    return "";
}

void PageSession::OnBindingCalled(const Json& params)
{
    if (params.value("name", "") == kTitleBinding)
        OnTitleTold(params);
    else if (params.value("name", "") == kOpenBinding)
        OnOpenAsked(params);
}

void PageSession::AnswerCall(const std::string& frame, const std::string& kind, const std::string& text,
                             const std::function<void(int, const std::string&, const char*)>& reply)
{
    // The frame's address by value: the host's answers may wait on the browser, and the events
    // handled meanwhile may replace the frame map.
    auto found = frames_.find(frame);
    const std::optional<std::string> frame_url =
        found == frames_.end() ? std::nullopt : std::optional<std::string>(found->second.url);
    if (text.size() > kMaxCallBytes) {
        // Refused unread: the page hears an error, as for a call the host does not know.
        reply(200, Json{{"error", "Out of memory: the call carries too much"}}.dump(), "application/json");
        return;
    }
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
        ++calls_open;
        if (body.contains("width") && body["width"].is_number())
            events_->WindowSetWidth(owner_, SizeAsked(body["width"]));
        if (body.contains("height") && body["height"].is_number())
            events_->WindowSetHeight(owner_, SizeAsked(body["height"]));
        --bridge_depth_;
        --calls_open;
        reply(200, "{\"value\":null}", "application/json");
        if (bridge_depth_ == 0)
            SendDeferred();
        return;
    }
    const bool allowed = frame_url && events_->AllowExternal(owner_, *frame_url, frame == top_frame_);
    // Any page may make and script the controls whose classes say they are safe for it; the
    // host's own object and everything else need the host's leave.
    const bool object_call = kind == "embed" || kind == "create" || kind == "place" || kind == "get" ||
                             kind == "put" || kind == "invoke";
    if (!frame_url || (!allowed && !object_call)) {
        reply(403, "Access is denied.", "text/plain");
        return;
    }
    Json body = Json::parse(text, nullptr, false);
    if (!body.is_object()) {
        reply(400, "Bad call.", "text/plain");
        return;
    }
    ++bridge_depth_;
    ++calls_open;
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
    --calls_open;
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
    std::string answer_text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (answer_text.size() > kMaxAnswerBytes)
        answer_text = Json{{"error", "Out of memory: the answer carries too much"}}.dump();
    reply(200, answer_text, "application/json");
    if (bridge_depth_ == 0)
        SendDeferred();
}

// The document that asked is known by its script context; only one that may call the host may
// have it open a window.
void PageSession::OnOpenAsked(const Json& params)
{
    const int context = params.value("executionContextId", 0);
    const std::string frame = FrameOfContext(context);
    auto found = frames_.find(frame);
    if (frame.empty() || found == frames_.end())
        return;
    const std::string frame_url = found->second.url;
    if (!events_->AllowExternal(owner_, frame_url, frame == top_frame_))
        return;
    auto keep = shared_from_this();
    events_->NewWindow3(owner_, params.value("payload", ""), frame_url);
}

} // namespace win::web
