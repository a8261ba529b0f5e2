// Script the host runs in a page's frames, which gives way while the page is stopped in its own
// call to the host and goes again behind the answer.

#include <platform/web/PageSession.h>

#include <platform/web/PageScript.h>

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
