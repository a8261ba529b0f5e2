// What crosses between page script and the host: values, elements, collections and host
// objects; the calls on window.external and on objects; and the controls that object elements
// embed.

#include <platform/web/PageSession.h>

#include <platform/web/PageDispatch.h>
#include <platform/web/PageScript.h>

#include <platform/base/Text.h>
#include <platform/com/Com.h>
#include <platform/com/ComponentCategories.h>
#include <platform/framework/OleControl.h>
#include <platform/framework/PropertyBag.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace win::web {

namespace {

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

} // namespace

IDispatch* NewElementDispatch(const ElementRef& element)
{
    return new ElementDispatch(element, {}, {});
}

bool ElementOf(IDispatch* object, ElementRef* element)
{
    auto* known = dynamic_cast<ElementDispatch*>(object);
    if (!known)
        return false;
    *element = known->Element();
    return true;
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
        const std::string page = found != frames_.end() ? found->second.url : std::string();
        site->SetContainerPage(page.c_str());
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

// The controls' own code runs as they leave (and as the last references go), and may wait on the
// browser: the maps are emptied before any of it runs, so that nothing it sets off meets them
// half gone.
void PageSession::DropObjects()
{
    auto embedded = std::exchange(embedded_, {});
    auto objects = std::exchange(objects_, {});
    object_frames_.clear();
    scriptable_.clear();
    for (auto& [id, site] : embedded)
        site->InPlaceDeactivate();
    while (!advised_.empty())
        Unadvise(advised_.begin()->first);
}

void PageSession::DropFrameObjects(const std::string& frame)
{
    std::vector<long> gone;
    for (auto& [id, owner] : object_frames_)
        if (owner == frame)
            gone.push_back(id);
    for (long id : gone) {
        ComPtr<fw::IInPlaceControl> site;
        if (auto found = embedded_.find(id); found != embedded_.end()) {
            site = std::move(found->second);
            embedded_.erase(found);
        }
        ComPtr<IDispatch> object;
        if (auto found = objects_.find(id); found != objects_.end()) {
            object = std::move(found->second);
            objects_.erase(found);
        }
        object_frames_.erase(id);
        scriptable_.erase(id);
        if (site)
            site->InPlaceDeactivate();
        Unadvise(id);
    }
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
    // Held for the call: the object's own code may navigate, and the new document lets go of the
    // objects the old one had.
    ComPtr<IDispatch> target;
    if (kind == "call" || kind == "xget") {
        target = external_;
    } else {
        const long id = body.value("obj", 0L);
        auto object = objects_.find(id);
        // Without the host's leave, only the safe objects this frame made (and what they gave it).
        const bool reachable = trusted_call_ || (scriptable_.count(id) && object_frames_[id] == frame);
        if (object != objects_.end() && reachable)
            target = object->second;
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
            if (arg.is_object() && arg.contains("$col") && arg["$col"].size() > kMaxCollectionEntries)
                return error("Out of memory: the collection has more than " + std::to_string(kMaxCollectionEntries) +
                             " entries");
            args.emplace_back();
            if (!FromJson(arg, frame, &args.back()))
                return error("Type mismatch");
        }
    } else {
        return error("Unknown call");
    }
    Variant result;
    const HRESULT hr = DispatchByName(target.Get(), name, flags, args.data(), static_cast<UINT>(args.size()), &result);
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
        if (value["$col"].size() > kMaxCollectionEntries)
            return false;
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

} // namespace win::web
