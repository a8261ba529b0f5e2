#pragma once

// The document model the capture code needs, after MSHTML's: documents (the top one and each
// frame's), elements, their markup, attributes and rectangles, the selection as a range, style
// sheets, and markup parsed inertly for rewriting. Every call is one script run in the frame's
// page, so each answer is the page's state at that moment; an element whose node was removed
// and collected answers E_FAIL. Coordinates are CSS pixels of the element's own frame.
//
// Calls wait for the page: from inside a synchronous call the page made (window.external) they
// fail with RPC_E_CANTCALLOUT_ININPUTSYNCCALL.

#include <platform/web/WebBrowser.h>

#include <optional>
#include <string>
#include <vector>

namespace win {

class HtmlElement;

// Client and scroll metrics, as clientLeft/Top/Width/Height and scrollLeft/Top/Width/Height.
struct HtmlMetrics {
    RECT bounding{}; // getBoundingClientRect, rounded outwards
    int client_left = 0, client_top = 0, client_width = 0, client_height = 0;
    int scroll_left = 0, scroll_top = 0, scroll_width = 0, scroll_height = 0;
};

// The selection of a document as a range: its text, its markup and a token that restores it.
struct HtmlSelection {
    std::string text;
    std::string html;
    long saved = 0; // 0: nothing selected
};

class HtmlDocument {
public:
    // The top document ("" frame) or a frame's document.
    HtmlDocument(WebBrowser* browser, std::string frame = {}) : browser_(browser), frame_(std::move(frame)) {}

    struct Frame {
        std::string id;
        std::string name;
        std::string url;
        bool top = false;
    };
    // The top document's frame first, then every frame of the page (nested ones too).
    static std::vector<Frame> Frames(WebBrowser* browser);

    const std::string& FrameId() const { return frame_; }
    HRESULT Title(std::string* title) const;
    HRESULT Url(std::string* url) const;
    HRESULT Body(HtmlElement* body) const;
    HRESULT DocumentElement(HtmlElement* root) const;
    // The document a FRAME or IFRAME element of this document shows; E_FAIL when it shows none.
    HRESULT ContentDocument(const HtmlElement& frame_element, HtmlDocument* document) const;
    // S_FALSE with a null element when nothing is at the point.
    HRESULT ElementFromPoint(POINT point, HtmlElement* element) const;
    HRESULT QueryAll(const std::string& selector, std::vector<HtmlElement>* elements) const;

    HRESULT Selection(HtmlSelection* selection) const;
    HRESULT EmptySelection() const;
    HRESULT RestoreSelection(const HtmlSelection& selection) const;
    // The text of every style sheet in document order; a sheet the page may not read gives "".
    HRESULT StyleSheets(std::vector<std::string>* sheets) const;
    // Markup parsed into a document of its own: no script runs and nothing is fetched. The root
    // element is for reading and rewriting (attributes, QueryAll, OuterHtml).
    HRESULT ParseInert(const std::string& html, HtmlElement* root) const;

private:
    friend class HtmlElement;
    HRESULT Run(const std::string& op, const nlohmann::json& args, nlohmann::json* value) const;
    HtmlElement Element(const nlohmann::json& id) const;

    WebBrowser* browser_;
    std::string frame_;
};

class HtmlElement {
public:
    HtmlElement() = default;
    bool IsNull() const { return id_ == 0; }
    long Id() const { return id_; }
    const std::string& FrameId() const { return document_ ? document_->frame_ : empty_; }

    HRESULT TagName(std::string* tag) const;
    HRESULT Parent(HtmlElement* parent) const;
    HRESULT Children(std::vector<HtmlElement>* children) const;
    HRESULT QueryAll(const std::string& selector, std::vector<HtmlElement>* elements) const;
    // S_FALSE with nothing when the attribute is absent.
    HRESULT GetAttribute(const std::string& name, std::optional<std::string>* value) const;
    HRESULT SetAttribute(const std::string& name, const std::string& value) const;
    // S_FALSE when there was no such attribute.
    HRESULT RemoveAttribute(const std::string& name) const;
    HRESULT InnerHtml(std::string* html) const;
    HRESULT OuterHtml(std::string* html) const;
    HRESULT SetInnerHtml(const std::string& html) const;
    HRESULT InnerText(std::string* text) const;
    HRESULT Metrics(HtmlMetrics* metrics) const;
    // Writes scrollLeft and scrollTop; the page clamps them, and *metrics (optional) shows the outcome.
    HRESULT SetScroll(int left, int top, HtmlMetrics* metrics = nullptr) const;

private:
    friend class HtmlDocument;
    HtmlElement(const HtmlDocument& document, long id) : document_(document), id_(id) {}
    HRESULT Text(const std::string& op, std::string* out) const;
    HRESULT List(const std::string& op, const nlohmann::json& args, std::vector<HtmlElement>* out) const;

    std::optional<HtmlDocument> document_;
    long id_ = 0;
    static inline const std::string empty_;
};

} // namespace win
