// Events of the objects a page holds: advised by a sink of the page when the object names them,
// and delivered to the handlers of the document that got the object, while it may script it.

#include <platform/web/PageSession.h>

#include <platform/web/PageDispatch.h>

#include <platform/com/Com.h>
#include <platform/com/TypeLib.h>

#include <algorithm>

namespace win::web {

namespace {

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

HRESULT PageSession::FireObjectEvent(IDispatch* object, const std::string& name, const Json& args)
{
    auto held = std::find_if(objects_.begin(), objects_.end(), [&](const auto& entry) { return entry.second.Get() == object; });
    return held == objects_.end() ? E_INVALIDARG : DeliverEvent(held->first, name, args);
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
    const std::string frame = object_frames_[id];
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
    const std::string frame_url = found->second.url;
    // As for calls: a safe object serves the frame that made it; any other object's events need
    // the host's leave for that frame as it is now.
    if (!scriptable_.count(id) && !events_->AllowExternal(owner_, frame_url, frame == top_frame_))
        return E_ACCESSDENIED;
    const Json fire{{"obj", id}, {"name", name}, {"args", args}};
    if (call_events_ && call_frame_ == frame) {
        call_events_->push_back(fire);
        return S_OK;
    }
    const std::string script = "__zunt.ops.fire(" + fire.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
    // During a call answered on this thread the page (or one sharing its renderer) waits for us:
    // the event goes behind that call.
    if (bridge_depth_ > 0 || CallOpenOnThread())
        return Evaluate(frame, script, false).hr;
    return RunEvent(frame, script);
}

// As a control's event runs its handlers before the firing returns, so does the page's: what the
// host does next (input it passes on, a script) comes after them. The handlers' own calls to the
// host are answered meanwhile. A handler that runs past the wait is left to finish.
HRESULT PageSession::RunEvent(const std::string& frame, const std::string& script)
{
    Json params;
    if (!Live() || ScriptParams(frame, script, &params) != S_OK)
        return E_FAIL;
    const CallResult done = Call("Runtime.evaluate", params);
    return done.ok && !done.result.contains("exceptionDetails") ? S_OK : E_FAIL;
}

} // namespace win::web
