// Script the host runs in a page's frames: in the main world, where the page's own call to the
// host holds it (the browser runs a script sent meanwhile after the page's script is done, so the
// host never waits for one then, and a script sent during a call it answers goes behind the
// answer); and the host's reading of documents, in a world of its own that the page's script
// cannot reach.

#include <platform/web/PageSession.h>

#include <platform/web/PageScript.h>

#include <utility>

namespace win::web {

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

HRESULT PageSession::ScriptParams(const std::string& frame, const std::string& expression, Json* params) const
{
    *params = Json{{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}};
    if (frame.empty() || frame == top_frame_)
        return S_OK;
    auto context = contexts_.find(frame);
    if (context == contexts_.end())
        return E_INVALIDARG;
    (*params)["contextId"] = context->second;
    return S_OK;
}

namespace {

// The outcome of a Runtime.evaluate or callFunctionOn that was answered.
ScriptResult Outcome(const CallResult& done)
{
    ScriptResult outcome;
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
    Json params;
    if (ScriptParams(frame, expression, &params) != S_OK) {
        outcome.hr = E_INVALIDARG;
        outcome.error = "no such frame";
        return outcome;
    }
    if (!wait) {
        PostOrDefer("Runtime.evaluate", params);
        outcome.hr = S_OK;
        return outcome;
    }
    CallResult done = Call("Runtime.evaluate", params);
    if (!done.ok) {
        if (Live())
            Post("Runtime.terminateExecution");
        outcome.error = done.error;
        return outcome;
    }
    return Outcome(done);
}

int PageSession::ReadingContext(const std::string& frame)
{
    if (!Live())
        return 0;
    const std::string id = frame.empty() ? top_frame_ : frame;
    if (auto known = reading_contexts_.find(id); known != reading_contexts_.end())
        return known->second;
    // Made on the first read: the world's built-ins are the engine's whenever it is made, so it
    // needs no place before the page's own script, and documents nobody reads cost nothing. The
    // frame's document of the moment gets it, also while a new one replaces it (the engine knows
    // the frame by then, not always us).
    CallResult made = Call("Page.createIsolatedWorld", {{"frameId", id}, {"worldName", kReadingWorld}});
    const int context = made.ok ? made.result.value("executionContextId", 0) : 0;
    CallResult helpers;
    if (context)
        helpers = Call("Runtime.evaluate", {{"expression", ReadingScript()}, {"contextId", context}});
    // A page busy in its own script makes the world wait as it makes any read wait: the script is
    // stopped, as for any read that ran out, so that the page answers the next one.
    if ((!made.ok && made.error == "timed out") || (context && !helpers.ok && helpers.error == "timed out")) {
        if (Live())
            Post("Runtime.terminateExecution");
        return 0;
    }
    if (!context || !helpers.ok || helpers.result.contains("exceptionDetails"))
        return 0;
    reading_contexts_[id] = context;
    return context;
}

ScriptResult PageSession::Op(const std::string& frame, const std::string& op, const Json& args)
{
    ScriptResult outcome;
    if (!Live()) {
        outcome.error = "no page";
        return outcome;
    }
    if (bridge_depth_ > 0) {
        outcome.hr = RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
        return outcome;
    }
    const std::string id = frame.empty() ? top_frame_ : frame;
    const std::string expression = "__zuntRead.ops[" + Json(op).dump() + "](..." + args.dump() + ")";
    CallResult done;
    // A context the page replaced a moment ago (its destruction not heard yet) is made anew, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int context = ReadingContext(id);
        if (!context) {
            outcome.hr = E_INVALIDARG;
            outcome.error = "no such frame";
            return outcome;
        }
        done = Call("Runtime.evaluate",
                    {{"expression", expression}, {"contextId", context}, {"returnByValue", true}, {"awaitPromise", true}});
        if (done.ok || done.error == "timed out" || !Live())
            break;
        if (auto known = reading_contexts_.find(id); known != reading_contexts_.end() && known->second == context)
            reading_contexts_.erase(known);
    }
    if (!done.ok) {
        if (Live() && done.error == "timed out")
            Post("Runtime.terminateExecution");
        outcome.error = done.error;
        return outcome;
    }
    return Outcome(done);
}

long PageSession::ReadingId(const ElementRef& element)
{
    // The page's bridge finds the element it numbered; the engine names its node in the reading
    // world. Only the bridge's own lookup runs in the page, for an element the page handed over.
    const int main = element.frame.empty() || element.frame == top_frame_ ? 0 : [&] {
        auto context = contexts_.find(element.frame);
        return context == contexts_.end() ? -1 : context->second;
    }();
    const int reading = ReadingContext(element.frame);
    if (main < 0 || !reading)
        return 0;
    Json find{{"expression", "__zunt.deref(" + std::to_string(element.id) + ")"}};
    if (main > 0)
        find["contextId"] = main;
    CallResult found = Call("Runtime.evaluate", find);
    const std::string object = found.ok ? found.result["result"].value("objectId", "") : std::string();
    if (object.empty())
        return 0;
    CallResult node = Call("DOM.describeNode", {{"objectId", object}});
    Post("Runtime.releaseObject", {{"objectId", object}});
    if (!node.ok)
        return 0;
    CallResult resolved = Call("DOM.resolveNode", {{"backendNodeId", node.result["node"].value("backendNodeId", 0)},
                                                   {"executionContextId", reading}});
    const std::string there = resolved.ok ? resolved.result["object"].value("objectId", "") : std::string();
    if (there.empty())
        return 0;
    CallResult named = Call("Runtime.callFunctionOn", {{"objectId", there},
                                                       {"functionDeclaration", "function() { return __zuntRead.ref(this); }"},
                                                       {"returnByValue", true}});
    Post("Runtime.releaseObject", {{"objectId", there}});
    const ScriptResult id = named.ok ? Outcome(named) : ScriptResult{};
    return id.hr == S_OK && id.value.is_number_integer() ? id.value.get<long>() : 0;
}

void PageSession::PostOrDefer(const std::string& method, const Json& params)
{
    if (bridge_depth_ > 0)
        deferred_.emplace_back(method, params);
    else if (method == "Runtime.evaluate" && Live())
        PostScript(browser_, session_, params,
                   params.contains("contextId") ? params["contextId"].get<int>() : TopContext());
    else
        Post(method, params);
}

// What the host sent during the page's call, in the order sent, now that the answer has gone.
void PageSession::SendDeferred()
{
    for (auto& [method, params] : std::exchange(deferred_, {}))
        PostOrDefer(method, params);
}

namespace {

// What the page's own uncaught errors do: an error event at the window (window.onerror hears
// it), and the console's message unless a handler cancels it. Dispatched by hand: reportError
// would mute it ("Script error.", as from another origin), the protocol's scripts having no
// origin of their own.
constexpr char kReportThrown[] =
    "function (e) { const message = 'Uncaught ' + String(e);"
    " if (dispatchEvent(new ErrorEvent('error', {message, error: e, cancelable: true}))) console.error(message); }";

// The thrown value as an argument of a protocol call: an object by its id, anything else by value.
Json ThrownArgument(const Json& exception)
{
    if (exception.contains("objectId"))
        return {{"objectId", exception["objectId"]}};
    if (exception.contains("unserializableValue"))
        return {{"unserializableValue", exception["unserializableValue"]}};
    return {{"value", exception.contains("value") ? exception["value"] : Json()}};
}

} // namespace

// Nobody waits for a posted script, so what it throws is reported in its document as the page's
// own uncaught errors are (window.onerror, the console): a failure is never lost without a word.
void PageSession::PostScript(const std::shared_ptr<Browser>& browser, const std::string& session, const Json& params,
                             int context)
{
    std::weak_ptr<Browser> weak = browser;
    browser->CallAsync("Runtime.evaluate", params, session, [weak, session, context](const CallResult& done) {
        auto live = weak.lock();
        if (!live || !done.ok || !done.result.contains("exceptionDetails"))
            return;
        const Json& details = done.result["exceptionDetails"];
        const Json thrown = details.contains("exception")
                                ? ThrownArgument(details["exception"])
                                : Json{{"value", details.value("text", "Script error")}};
        // A thrown object names its document itself; a thrown value goes to the script's.
        Json report{{"functionDeclaration", kReportThrown}, {"arguments", Json::array({thrown})}};
        if (thrown.contains("objectId"))
            report["objectId"] = thrown["objectId"];
        else if (context)
            report["executionContextId"] = context;
        else
            return;
        live->Post("Runtime.callFunctionOn", report, session);
        if (thrown.contains("objectId"))
            live->Post("Runtime.releaseObject", {{"objectId", thrown["objectId"]}}, session);
    });
}

int PageSession::TopContext() const
{
    auto top = contexts_.find(top_frame_);
    return top == contexts_.end() ? 0 : top->second;
}

} // namespace win::web
