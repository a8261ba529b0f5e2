/*
 * Runs a context-menu entry's page in a hidden WebBrowser and builds the script objects it reads
 * through window.external. MenuRun::Start finds the window under the menu point through TargetAt
 * and wraps it in a MenuExternal. It then loads the entry's address and lets only that address
 * reach external. A top-level DocumentComplete, NavigateError or WindowClosing ends the run, and
 * Finish posts the owner's message once. Each scripted property answers from a DispatchTable of
 * fixed ids and builds a fresh wrapper from data its object holds. MenuContextAt walks the element
 * under the point and its ancestors, and MenuContextOf picks the menu kind from that chain.
 */
#include "MenuExtension.h"

#include "BrowserExtensions.h"

#include <platform/com/DispatchTable.h>
#include <platform/com/DispatchUnknown.h>
#include <platform/user/User.h>
#include <platform/web/PageScript.h>

#include <cctype>
#include <vector>

using namespace win;

namespace browser {

namespace {

// The script objects below answer from their tables; each starts unowned (the first ComPtr owns it).
template <class T> class Scriptable : public DispatchUnknown<DispatchObject<T>> {
protected:
    Scriptable() : DispatchUnknown<DispatchObject<T>>(0) {}
};

// Callers pass a freshly made object; the ComPtr takes its first reference and lets it go when
// this returns, after SetResult has handed the object to the result.
template <class T>
void SetObject(DispatchCall& call, T* object)
{
    ComPtr<IDispatch> owned(object);
    call.SetResult(Variant(owned.Get()));
}

// A failed read passes its HRESULT through and leaves the result unset; only success writes the
// UTF-8 text.
HRESULT SetText(DispatchCall& call, HRESULT hr, const std::string& text)
{
    if (FAILED(hr))
        return hr;
    call.SetResultUtf8(text);
    return S_OK;
}

class ElementObject final : public Scriptable<ElementObject> {
public:
    explicit ElementObject(HtmlElement element) : element_(std::move(element)) {}
    static const DispatchTable<ElementObject>& Table()
    {
        // Each entry gives a fixed dispatch id, the script name and the one call kind it answers;
        // these three properties read the element live at each call.
        static const DispatchTable<ElementObject> table{{
            {1, u"outerHTML", DISPATCH_PROPERTYGET,
             [](ElementObject& self, DispatchCall& call) {
                 std::string html;
                 return SetText(call, self.element_.OuterHtml(&html), html);
             }},
            {2, u"innerHTML", DISPATCH_PROPERTYGET,
             [](ElementObject& self, DispatchCall& call) {
                 std::string html;
                 return SetText(call, self.element_.InnerHtml(&html), html);
             }},
            {3, u"tagName", DISPATCH_PROPERTYGET,
             [](ElementObject& self, DispatchCall& call) {
                 std::string tag;
                 return SetText(call, self.element_.TagName(&tag), tag);
             }},
        }};
        return table;
    }

private:
    HtmlElement element_;
};

class RangeObject final : public Scriptable<RangeObject> {
public:
    explicit RangeObject(HtmlSelection selection) : selection_(std::move(selection)) {}
    static const DispatchTable<RangeObject>& Table()
    {
        // Both properties answer from the copy of the selection taken when document.selection was
        // read, not from the page as it is now.
        static const DispatchTable<RangeObject> table{{
            {1, u"htmlText", DISPATCH_PROPERTYGET,
             [](RangeObject& self, DispatchCall& call) { return SetText(call, S_OK, self.selection_.html); }},
            {2, u"text", DISPATCH_PROPERTYGET,
             [](RangeObject& self, DispatchCall& call) { return SetText(call, S_OK, self.selection_.text); }},
        }};
        return table;
    }

private:
    HtmlSelection selection_;
};

// The selection as it was read when the page asked for document.selection.
class SelectionObject final : public Scriptable<SelectionObject> {
public:
    explicit SelectionObject(HtmlSelection selection) : selection_(std::move(selection)) {}
    static const DispatchTable<SelectionObject>& Table()
    {
        static const DispatchTable<SelectionObject> table{{
            {1, u"type", DISPATCH_PROPERTYGET,
             [](SelectionObject& self, DispatchCall& call) {
                 // Any nonzero saved value counts as a text selection; the type is only ever Text
                 // or None.
                 return SetText(call, S_OK, self.selection_.saved != 0 ? "Text" : "None");
             }},
            {2, u"createRange", DISPATCH_METHOD,
             [](SelectionObject& self, DispatchCall& call) {
                 // Each createRange call gives a new range over the same stored selection copy.
                 SetObject(call, new RangeObject(self.selection_));
                 return S_OK;
             }},
        }};
        return table;
    }

private:
    HtmlSelection selection_;
};

class SheetObject final : public Scriptable<SheetObject> {
public:
    explicit SheetObject(std::string text) : text_(std::move(text)) {}
    static const DispatchTable<SheetObject>& Table()
    {
        static const DispatchTable<SheetObject> table{{
            {1, u"cssText", DISPATCH_PROPERTYGET,
             [](SheetObject& self, DispatchCall& call) { return SetText(call, S_OK, self.text_); }},
        }};
        return table;
    }

private:
    std::string text_;
};

class SheetListObject final : public Scriptable<SheetListObject> {
public:
    explicit SheetListObject(std::vector<std::string> sheets) : sheets_(std::move(sheets)) {}
    static const DispatchTable<SheetListObject>& Table()
    {
        static const DispatchTable<SheetListObject> table{{
            {1, u"length", DISPATCH_PROPERTYGET,
             [](SheetListObject& self, DispatchCall& call) {
                 // length counts the sheet texts read when styleSheets was asked for; for example
                 // three sheets give 3, and item accepts 0 to 2.
                 call.SetResult(static_cast<LONG>(self.sheets_.size()));
                 return S_OK;
             }},
            {2, u"item", DISPATCH_METHOD,
             [](SheetListObject& self, DispatchCall& call) {
                 LONG i = 0;
                 if (HRESULT hr = call.GetLong(0, i); FAILED(hr))
                     return hr;
                 // An index outside 0 to length minus one, a negative one included, gives
                 // E_INVALIDARG rather than an empty result.
                 if (i < 0 || static_cast<size_t>(i) >= self.sheets_.size())
                     return E_INVALIDARG;
                 SetObject(call, new SheetObject(self.sheets_[i]));
                 return S_OK;
             }},
        }};
        return table;
    }

private:
    std::vector<std::string> sheets_;
};

class DocumentObject final : public Scriptable<DocumentObject> {
public:
    explicit DocumentObject(HtmlDocument document) : document_(std::move(document)) {}
    static const DispatchTable<DocumentObject>& Table()
    {
        static const DispatchTable<DocumentObject> table{{
            {1, u"title", DISPATCH_PROPERTYGET,
             [](DocumentObject& self, DispatchCall& call) {
                 std::string title;
                 return SetText(call, self.document_.Title(&title), title);
             }},
            {2, u"URL", DISPATCH_PROPERTYGET,
             [](DocumentObject& self, DispatchCall& call) {
                 std::string url;
                 return SetText(call, self.document_.Url(&url), url);
             }},
            {3, u"styleSheets", DISPATCH_PROPERTYGET,
             [](DocumentObject& self, DispatchCall& call) {
                 std::vector<std::string> sheets;
                 // A failed read of the sheets passes its HRESULT to the script and builds no
                 // object.
                 if (HRESULT hr = self.document_.StyleSheets(&sheets); FAILED(hr))
                     return hr;
                 SetObject(call, new SheetListObject(std::move(sheets)));
                 return S_OK;
             }},
            {4, u"selection", DISPATCH_PROPERTYGET,
             [](DocumentObject& self, DispatchCall& call) {
                 // The selection is read now and copied into the new object, so later changes on
                 // the page are not seen through it; a failed read builds nothing.
                 HtmlSelection selection;
                 if (HRESULT hr = self.document_.Selection(&selection); FAILED(hr))
                     return hr;
                 SetObject(call, new SelectionObject(std::move(selection)));
                 return S_OK;
             }},
        }};
        return table;
    }

private:
    HtmlDocument document_;
};

class EventObject final : public Scriptable<EventObject> {
public:
    EventObject(HtmlElement element, POINT point) : element_(std::move(element)), point_(point) {}
    static const DispatchTable<EventObject>& Table()
    {
        static const DispatchTable<EventObject> table{{
            {1, u"srcElement", DISPATCH_PROPERTYGET,
             [](EventObject& self, DispatchCall& call) {
                 // A point over nothing gives srcElement as an empty variant rather than an
                 // object.
                 if (self.element_.IsNull())
                     call.SetResult(Variant());
                 else
                     SetObject(call, new ElementObject(self.element_));
                 return S_OK;
             }},
            {2, u"clientX", DISPATCH_PROPERTYGET,
             [](EventObject& self, DispatchCall& call) {
                 // clientX and clientY are the point within the document that holds it, after
                 // TargetAt has taken off each entered frame's offset.
                 call.SetResult(static_cast<LONG>(self.point_.x));
                 return S_OK;
             }},
            {3, u"clientY", DISPATCH_PROPERTYGET,
             [](EventObject& self, DispatchCall& call) {
                 call.SetResult(static_cast<LONG>(self.point_.y));
                 return S_OK;
             }},
            {4, u"type", DISPATCH_PROPERTYGET,
             [](EventObject&, DispatchCall& call) { return SetText(call, S_OK, "contextmenu"); }},
        }};
        return table;
    }

private:
    HtmlElement element_;
    POINT point_;
};

// A window of the browser: the top one, or the frame whose document the menu was opened in.
class WindowObject final : public Scriptable<WindowObject> {
public:
    WindowObject(HtmlDocument document, HtmlElement element, POINT point, ComPtr<IDispatch> top)
        : document_(std::move(document)), element_(std::move(element)), point_(point), top_(std::move(top))
    {
    }
    static const DispatchTable<WindowObject>& Table()
    {
        static const DispatchTable<WindowObject> table{{
            {1, u"document", DISPATCH_PROPERTYGET,
             [](WindowObject& self, DispatchCall& call) {
                 // Every read of document or event builds a new wrapper over the same stored
                 // document, element and point.
                 SetObject(call, new DocumentObject(self.document_));
                 return S_OK;
             }},
            {2, u"event", DISPATCH_PROPERTYGET,
             [](WindowObject& self, DispatchCall& call) {
                 SetObject(call, new EventObject(self.element_, self.point_));
                 return S_OK;
             }},
            {3, u"location", DISPATCH_PROPERTYGET,
             [](WindowObject& self, DispatchCall& call) {
                 std::string url;
                 // location is the document's URL as text, not a location object.
                 return SetText(call, self.document_.Url(&url), url);
             }},
            {4, u"top", DISPATCH_PROPERTYGET,
             [](WindowObject& self, DispatchCall& call) {
                 // With no outer window given, this object is its own top; for a point inside a
                 // frame, top is the window over the top document.
                 call.SetResult(Variant(self.top_.Get() ? self.top_.Get() : static_cast<IDispatch*>(&self)));
                 return S_OK;
             }},
        }};
        return table;
    }

private:
    HtmlDocument document_;
    HtmlElement element_;
    POINT point_;
    ComPtr<IDispatch> top_;
};

class MenuExternal final : public Scriptable<MenuExternal> {
public:
    explicit MenuExternal(ComPtr<IDispatch> window) : window_(std::move(window)) {}
    static const DispatchTable<MenuExternal>& Table()
    {
        static const DispatchTable<MenuExternal> table{{
            {1, u"menuArguments", DISPATCH_PROPERTYGET,
             [](MenuExternal& self, DispatchCall& call) {
                 // Every read of menuArguments gives the same window object, chosen once when the
                 // run started.
                 call.SetResult(Variant(self.window_.Get()));
                 return S_OK;
             }},
        }};
        return table;
    }

private:
    ComPtr<IDispatch> window_;
};

std::string Upper(std::string text)
{
    // Each byte is widened to unsigned char before toupper, which keeps bytes above 127 from
    // reaching it as negative values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// What is under a point of the page: frames are entered through their elements, as the menu
// belongs to the innermost document under the mouse.
struct PointTarget {
    HtmlDocument document;
    HtmlElement element; // null when nothing is there
    POINT point;         // in that document
    HtmlElement frame;   // the top document's frame element the point is in; null when none
};

PointTarget TargetAt(WebBrowser* page, POINT point)
{
    // The search starts in the top document at the point as given, with no element or frame yet.
    PointTarget target{HtmlDocument(page), HtmlElement(), point, HtmlElement()};
    // At most eight nested frames are entered; nesting that deep leaves the target in the eighth
    // inner document with a null element.
    for (int depth = 0; depth < 8; ++depth) {
        HtmlElement element;
        // A failed lookup or an empty spot ends the walk; element then stays null, because
        // entering a frame cleared it.
        if (target.document.ElementFromPoint(target.point, &element) != S_OK || element.IsNull())
            break;
        target.element = element;
        std::string tag;
        element.TagName(&tag);
        tag = Upper(tag);
        HtmlDocument inner(page);
        HtmlMetrics metrics;
        // An element that is not a FRAME or IFRAME, or whose inner document or position cannot be
        // read, is the answer in the current document.
        if ((tag != "IFRAME" && tag != "FRAME") || target.document.ContentDocument(element, &inner) != S_OK ||
            element.Metrics(&metrics) != S_OK)
            break;
        // Only the outermost frame element is kept, as the one that lies in the top document.
        if (target.frame.IsNull())
            target.frame = element;
        // The point becomes relative to the frame's content: for a frame whose box starts at (100,
        // 50) with a 2-pixel client border, (130, 80) becomes (28, 28).
        target.point.x -= metrics.bounding.left + metrics.client_left;
        target.point.y -= metrics.bounding.top + metrics.client_top;
        target.document = inner;
        // The frame element itself is not the target; the next pass looks inside its document.
        target.element = HtmlElement();
    }
    return target;
}

// The window whose document holds the point.
ComPtr<IDispatch> WindowAt(WebBrowser* page, POINT point)
{
    const PointTarget target = TargetAt(page, point);
    ComPtr<IDispatch> top_window;
    // Inside a frame, the top window is built over the top document with the outermost frame
    // element and the original point; its null top makes it answer itself.
    if (!target.frame.IsNull())
        top_window = new WindowObject(HtmlDocument(page), target.frame, point, nullptr);
    // The returned window covers the innermost document with the point local to it.
    return ComPtr<IDispatch>(new WindowObject(target.document, target.element, target.point, top_window));
}

bool SameAddress(const std::string& a, const std::string& b)
{
    // Bytes are compared ignoring ASCII case, and strings of different length never match, so an
    // address differing only by a trailing slash is refused.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

MenuRun::MenuRun(HWND owner, UINT finished, WebBrowser* page, POINT point)
    : owner_(owner), finished_message_(finished), page_(page), point_(point)
{
}

MenuRun::~MenuRun()
{
    // The hidden page goes first, while the external object it was given is still held; external_
    // is let go after.
    runner_.reset();
    external_ = nullptr;
}

bool MenuRun::Start(const std::string& address)
{
    // The size does not matter on screen, as the window is hidden right after it is made.
    RECT rect{0, 0, 320, 240};
    runner_ = WebBrowser::Create(owner_, rect, this);
    if (!runner_)
        return false;
    ShowWindow(runner_->Window(), SW_HIDE);
    // The window under the menu point is found once, here; its document is still read live when
    // the script asks.
    external_ = new MenuExternal(WindowAt(page_, point_));
    runner_->SetExternal(external_.Get());
    // The load may take up to kMenuPageTimeoutMs, 15 seconds, before it is stopped.
    runner_->SetLoadTimeout(kMenuPageTimeoutMs);
    // Only the entry's own page gets menuArguments (a module path names the module by its file).
    allowed_ = web::FromEngineUrl(web::ToEngineUrl(address));
    // A navigation that cannot start still ends the run through Finish, and Start still returns
    // true; false is kept for a hidden page that could not be made.
    if (FAILED(runner_->Navigate2(address)))
        Finish();
    return true;
}

void MenuRun::DocumentComplete(WebBrowser*, const std::string&, bool top_level)
{
    // Only the top-level document ends the run; frames inside the entry's page finishing their
    // loads do not.
    if (top_level)
        Finish();
}

void MenuRun::NavigateError(WebBrowser*, const std::string&, bool top_level, HRESULT)
{
    if (top_level)
        Finish();
}

bool MenuRun::AllowExternal(WebBrowser*, const std::string& url, bool top_level)
{
    // external is offered only to the top-level document, only before the run has finished, and
    // only at allowed_ ignoring case, so a frame inside the page or a page it navigates on to gets
    // no menuArguments.
    return top_level && !finished_ && SameAddress(url, allowed_);
}

void MenuRun::Finish()
{
    // Several ending events may arrive, such as a completed load followed by closing; the flag
    // sends the message once.
    if (finished_)
        return;
    finished_ = true;
    // The page is still inside its own event; it goes once this returns.
    PostMessage(owner_, finished_message_, 0, 0);
}

DWORD MenuContextOf(const std::vector<ClickedElement>& chain, bool selected)
{
    // The innermost element decides first; an empty chain gives an empty tag and falls through to
    // the default unless text is selected.
    const std::string inner = chain.empty() ? std::string() : chain.front().tag;
    // A form control wins over a selection: right-clicking a text box while text is selected gives
    // the control menu.
    if (inner == "INPUT" || inner == "TEXTAREA" || inner == "SELECT" || inner == "BUTTON")
        return kMenuContextControl;
    // A selection wins over picture, link and table.
    if (selected)
        return kMenuContextTextSelection;
    if (inner == "IMG")
        return kMenuContextImage;
    // A link anywhere up the chain counts, but only an A with an href; an A without one does not.
    for (const ClickedElement& element : chain)
        if (element.tag == "A" && element.has_href)
            return kMenuContextAnchor;
    // Tables are checked after links over the whole chain, so a link inside a table cell gives the
    // link menu.
    for (const ClickedElement& element : chain)
        if (element.tag == "TABLE")
            return kMenuContextTable;
    return kMenuContextDefault;
}

DWORD MenuContextAt(WebBrowser* page, POINT point)
{
    const PointTarget target = TargetAt(page, point);
    HtmlSelection selection;
    // Only the innermost document's selection counts, so text selected in another frame does not.
    const bool selected = target.document.Selection(&selection) == S_OK && !selection.text.empty();
    std::vector<ClickedElement> chain;
    // A page nests its elements deeply only by mistake; the kind is known long before the root.
    constexpr size_t kDepthLimit = 64;
    for (HtmlElement element = target.element; !element.IsNull() && chain.size() < kDepthLimit;) {
        ClickedElement clicked;
        element.TagName(&clicked.tag);
        clicked.tag = Upper(clicked.tag);
        if (clicked.tag == "A") {
            std::optional<std::string> href;
            // has_href needs only the attribute to be present; an empty href still counts.
            clicked.has_href = element.GetAttribute("href", &href) == S_OK && href;
        }
        chain.push_back(clicked);
        HtmlElement parent;
        // A failed parent read ends the walk with the chain built so far; a parent that reads as
        // null ends it through the loop condition.
        if (element.Parent(&parent) != S_OK)
            break;
        element = parent;
    }
    return MenuContextOf(chain, selected);
}

} // namespace browser
