/*
 * Maps a document and element model onto named script operations that the page session runs in one
 * frame. An HtmlDocument is bound to a browser and a frame id, with an empty id standing for the
 * top frame in ContentDocument. Run sends an operation name and JSON arguments and gets a JSON
 * value. Elements are the positive integer ids the page side returns, and HtmlElement sends every
 * call back through the Run of the document it came from. A default-constructed element has no
 * document and answers E_POINTER. ContentDocument alone uses direct session calls, to pair a frame
 * element with the child frame it owns.
 */
#include <platform/web/HtmlDocument.h>

#include <platform/web/PageSession.h>

#include <cmath>

namespace win {

using nlohmann::json;

std::vector<HtmlDocument::Frame> HtmlDocument::Frames(WebBrowser* browser)
{
    std::vector<Frame> frames;
    for (auto& frame : browser->Session().Frames())
        frames.push_back({frame.id, frame.name, frame.url, frame.parent.empty()});
    return frames;
}

HRESULT HtmlDocument::Run(const std::string& op, const json& args, json* value) const
{
    // The value is written only on S_OK; an exception in the page's script becomes E_FAIL, and
    // other codes pass through.
    web::ScriptResult result = browser_->Session().Op(frame_, op, args);
    if (result.hr == S_OK && value)
        *value = std::move(result.value);
    return result.hr == DISP_E_EXCEPTION ? E_FAIL : result.hr;
}

HtmlElement HtmlDocument::Element(const json& id) const
{
    // Only a positive integer id gives an element, so null, 0 or a string give a null element.
    return id.is_number_integer() && id.get<long>() > 0 ? HtmlElement(*this, id.get<long>()) : HtmlElement();
}

HRESULT HtmlDocument::Title(std::string* title) const
{
    json doc;
    // Each of these getters runs the whole "doc" operation and keeps one field; on failure the out
    // value is left untouched.
    HRESULT hr = Run("doc", json::array(), &doc);
    if (hr == S_OK)
        *title = doc.value("title", "");
    return hr;
}

HRESULT HtmlDocument::Url(std::string* url) const
{
    json doc;
    HRESULT hr = Run("doc", json::array(), &doc);
    if (hr == S_OK)
        *url = doc.value("url", "");
    return hr;
}

HRESULT HtmlDocument::Body(HtmlElement* body) const
{
    json doc;
    HRESULT hr = Run("doc", json::array(), &doc);
    if (hr == S_OK)
        *body = Element(doc["body"]);
    return hr;
}

HRESULT HtmlDocument::DocumentElement(HtmlElement* root) const
{
    json doc;
    HRESULT hr = Run("doc", json::array(), &doc);
    if (hr == S_OK)
        *root = Element(doc["root"]);
    return hr;
}

HRESULT HtmlDocument::ElementFromPoint(POINT point, HtmlElement* element) const
{
    json id;
    HRESULT hr = Run("at", json::array({point.x, point.y}), &id);
    if (hr != S_OK)
        return hr;
    *element = Element(id);
    // A null id means nothing is at the point: S_FALSE with a null element.
    return element->IsNull() ? S_FALSE : S_OK;
}

HRESULT HtmlDocument::ContentDocument(const HtmlElement& frame_element, HtmlDocument* document) const
{
    if (frame_element.IsNull())
        return E_INVALIDARG;
    web::PageSession& session = browser_->Session();
    // An empty frame id stands for the top frame.
    const std::string parent = frame_.empty() ? session.TopFrame() : frame_;
    const int reading = session.ReadingContext(frame_);
    // Without a reading context for this document, no element can be compared.
    if (!reading)
        return E_FAIL;
    // A child frame's owner node, resolved in this document's reading world, is compared with the
    // element: frames of every origin are reached this way, as the page's own script could not.
    for (const web::FrameInfo& frame : session.Frames()) {
        // Only direct children of this document's frame are candidates.
        if (frame.parent != parent)
            continue;
        // A child whose owner cannot be found or resolved is skipped and the search goes on.
        web::CallResult owner = session.Call("DOM.getFrameOwner", {{"frameId", frame.id}});
        if (!owner.ok)
            continue;
        web::CallResult node = session.Call(
            "DOM.resolveNode", {{"backendNodeId", owner.result.value("backendNodeId", 0)}, {"executionContextId", reading}});
        if (!node.ok)
            continue;
        const std::string object = node.result["object"].value("objectId", "");
        // The owner node is compared with what __zuntRead.deref gives for the element's id, in the
        // same context.
        web::CallResult same = session.Call(
            "Runtime.callFunctionOn",
            {{"objectId", object},
             {"functionDeclaration", "function(id) { return this === __zuntRead.deref(id); }"},
             {"arguments", json::array({json{{"value", frame_element.Id()}}})},
             {"returnByValue", true}});
        // Released on every pass, matched or not, so the resolved handles do not pile up in the
        // page.
        session.Post("Runtime.releaseObject", {{"objectId", object}});
        if (same.ok && same.result["result"].value("value", false)) {
            *document = HtmlDocument(browser_, frame.id);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT HtmlDocument::QueryAll(const std::string& selector, std::vector<HtmlElement>* elements) const
{
    HtmlElement root;
    // A document-wide query runs from the root element.
    HRESULT hr = DocumentElement(&root);
    return hr == S_OK ? root.QueryAll(selector, elements) : hr;
}

HRESULT HtmlDocument::Selection(HtmlSelection* selection) const
{
    json range;
    HRESULT hr = Run("selection", json::array(), &range);
    if (hr == S_OK)
        *selection = {range.value("text", ""), range.value("html", ""), range.value("saved", 0L)};
    return hr;
}

HRESULT HtmlDocument::EmptySelection() const
{
    return Run("emptySelection", json::array(), nullptr);
}

HRESULT HtmlDocument::RestoreSelection(const HtmlSelection& selection) const
{
    json restored;
    HRESULT hr = Run("restoreSelection", json::array({selection.saved}), &restored);
    // Any answer other than true from the page counts as a selection that cannot be restored.
    return hr == S_OK && restored != true ? E_INVALIDARG : hr;
}

HRESULT HtmlDocument::StyleSheets(std::vector<std::string>* sheets) const
{
    json list;
    HRESULT hr = Run("styleSheets", json::array(), &list);
    if (hr == S_OK)
        *sheets = list.get<std::vector<std::string>>();
    return hr;
}

HRESULT HtmlDocument::ParseInert(const std::string& html, HtmlElement* root) const
{
    json id;
    // The result is the root of the parsed tree, returned as an element id like any other.
    HRESULT hr = Run("parse", json::array({html}), &id);
    if (hr == S_OK)
        *root = Element(id);
    return hr;
}

HRESULT HtmlElement::Text(const std::string& op, std::string* out) const
{
    if (!document_)
        return E_POINTER;
    json value;
    HRESULT hr = document_->Run(op, json::array({id_}), &value);
    // A non-string answer, such as null, gives an empty string with S_OK.
    if (hr == S_OK)
        *out = value.is_string() ? value.get<std::string>() : std::string();
    return hr;
}

HRESULT HtmlElement::List(const std::string& op, const json& args, std::vector<HtmlElement>* out) const
{
    if (!document_)
        return E_POINTER;
    json ids;
    HRESULT hr = document_->Run(op, args, &ids);
    if (hr != S_OK)
        return hr;
    // The list is cleared only on success, and ids that are not positive integers become null
    // elements in it.
    out->clear();
    for (auto& id : ids)
        out->push_back(document_->Element(id));
    return S_OK;
}

HRESULT HtmlElement::TagName(std::string* tag) const { return Text("tag", tag); }
HRESULT HtmlElement::InnerHtml(std::string* html) const { return Text("inner", html); }
HRESULT HtmlElement::OuterHtml(std::string* html) const { return Text("outer", html); }
HRESULT HtmlElement::InnerText(std::string* text) const { return Text("text", text); }

HRESULT HtmlElement::Parent(HtmlElement* parent) const
{
    if (!document_)
        return E_POINTER;
    json id;
    HRESULT hr = document_->Run("parent", json::array({id_}), &id);
    if (hr == S_OK)
        *parent = document_->Element(id);
    return hr;
}

HRESULT HtmlElement::Children(std::vector<HtmlElement>* children) const
{
    return List("children", json::array({id_}), children);
}

HRESULT HtmlElement::QueryAll(const std::string& selector, std::vector<HtmlElement>* elements) const
{
    return List("all", json::array({id_, selector}), elements);
}

HRESULT HtmlElement::GetAttribute(const std::string& name, std::optional<std::string>* value) const
{
    if (!document_)
        return E_POINTER;
    json text;
    HRESULT hr = document_->Run("getAttr", json::array({id_, name}), &text);
    if (hr != S_OK)
        return hr;
    // A non-string answer means the attribute is absent: the value is reset and S_FALSE returned.
    if (!text.is_string()) {
        value->reset();
        return S_FALSE;
    }
    *value = text.get<std::string>();
    return S_OK;
}

HRESULT HtmlElement::SetAttribute(const std::string& name, const std::string& value) const
{
    return document_ ? document_->Run("setAttr", json::array({id_, name, value}), nullptr) : E_POINTER;
}

HRESULT HtmlElement::RemoveAttribute(const std::string& name) const
{
    if (!document_)
        return E_POINTER;
    json had;
    HRESULT hr = document_->Run("removeAttr", json::array({id_, name}), &had);
    // S_FALSE when the page reports that the attribute was not there to remove.
    return hr == S_OK && had != true ? S_FALSE : hr;
}

HRESULT HtmlElement::SetInnerHtml(const std::string& html) const
{
    return document_ ? document_->Run("setInner", json::array({id_, html}), nullptr) : E_POINTER;
}

namespace {

int Number(const json& object, const char* name)
{
    // A missing field counts as 0, and values round to the nearest integer, halves away from zero:
    // 2.5 gives 3.
    return static_cast<int>(std::lround(object.value(name, 0.0)));
}

} // namespace

HRESULT HtmlElement::Metrics(HtmlMetrics* metrics) const
{
    if (!document_)
        return E_POINTER;
    json rects;
    HRESULT hr = document_->Run("rects", json::array({id_}), &rects);
    if (hr != S_OK)
        return hr;
    const json& b = rects["bounding"];
    // The bounding box is widened outward to whole pixels: left 10.4 and right 20.2 give 10 and
    // 21.
    metrics->bounding = {static_cast<LONG>(std::floor(b.value("left", 0.0))),
                         static_cast<LONG>(std::floor(b.value("top", 0.0))),
                         static_cast<LONG>(std::ceil(b.value("right", 0.0))),
                         static_cast<LONG>(std::ceil(b.value("bottom", 0.0)))};
    const json& c = rects["client"];
    const json& s = rects["scroll"];
    metrics->client_left = Number(c, "left");
    metrics->client_top = Number(c, "top");
    metrics->client_width = Number(c, "width");
    metrics->client_height = Number(c, "height");
    metrics->scroll_left = Number(s, "left");
    metrics->scroll_top = Number(s, "top");
    metrics->scroll_width = Number(s, "width");
    metrics->scroll_height = Number(s, "height");
    return S_OK;
}

HRESULT HtmlElement::SetScroll(int left, int top, HtmlMetrics* metrics) const
{
    if (!document_)
        return E_POINTER;
    HRESULT hr = document_->Run("scrollTo", json::array({id_, left, top}), nullptr);
    // Metrics are optional; when asked for they are read after the scroll, so they show where the
    // element ended up.
    return hr == S_OK && metrics ? Metrics(metrics) : hr;
}

} // namespace win
