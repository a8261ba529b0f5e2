// Script the host runs in a page's frames. The page's own call to the host holds it: the browser
// runs a script sent meanwhile after the page's script is done, so the host never waits for one
// then, and a script sent during a call it answers goes behind the answer.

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
