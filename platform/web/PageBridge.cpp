// Calls from page script into the host: announced by the bridge's binding and answered at its
// debugger stop, or, from a page that did not stop, by the paused request to the bridge's
// address; either way checked against the host's leave and run on the page's thread.

#include <platform/web/PageSession.h>

#include <platform/web/Base64.h>
#include <platform/web/PageScript.h>
#include <platform/web/WebMessages.h>

#include <platform/user/User.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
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

} // namespace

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
    // The binding's announcement of this call comes by another way and may still be on its way.
    if (number)
        requested_call_ = RequestedCall{frame, number};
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
    if (params.value("name", "") == kTitleBinding) {
        OnTitleTold(params);
        return;
    }
    if (params.value("name", "") == kOpenBinding) {
        OnOpenAsked(params);
        return;
    }
    if (params.value("name", "") != kCallBinding)
        return;
    const int context = params.value("executionContextId", 0);
    const std::string payload = params.value("payload", "");
    // "<kind> <call number> <JSON body>"
    const auto first = payload.find(' ');
    const auto second = first == std::string::npos ? first : payload.find(' ', first + 1);
    const std::string frame = FrameOfContext(context);
    waiting_call_.reset();
    if (second == std::string::npos || frame.empty())
        return;
    WaitingCall call{frame, context, payload.substr(0, first),
                     std::atol(payload.substr(first + 1, second - first - 1).c_str()), payload.substr(second + 1)};
    if (requested_call_ && requested_call_->frame == frame && requested_call_->number == call.number) {
        // Asked by request already: the page is past its stop, and the host does not run it twice.
        requested_call_.reset();
        return;
    }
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
        if (body.contains("width") && body["width"].is_number())
            events_->WindowSetWidth(owner_, SizeAsked(body["width"]));
        if (body.contains("height") && body["height"].is_number())
            events_->WindowSetHeight(owner_, SizeAsked(body["height"]));
        --bridge_depth_;
        reply(200, "{\"value\":null}", "application/json");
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
    std::string answer_text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (answer_text.size() > kMaxAnswerBytes)
        answer_text = Json{{"error", "Out of memory: the answer carries too much"}}.dump();
    reply(200, answer_text, "application/json");
    if (bridge_depth_ == 0)
        for (auto& [method, params] : std::exchange(deferred_, {}))
            PostOrDefer(method, params);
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
