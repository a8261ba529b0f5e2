#include "CZuntCaptureWnd.h"

#include "CScrapHtmlDlg.h"
#include "ClippingList.h"
#include "PictureFile.h"
#include "ScrapText.h"

#include <SnabberBand/band/BandSettings.h>
#include <SnabberBand/band/SnabberBandIds.h>

#include <platform/web/WebBrowser.h>
#include <platform/web/WebPicture.h>
#include <shared/channels/ZuntChannels.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kDefaultBlogPicturePath = "/blog/imghttp/default.gif";

int NumberAttribute(const HtmlElement& element, const char* name)
{
    std::optional<std::string> value;
    if (element.GetAttribute(name, &value) != S_OK || !value)
        return 0;
    return std::atoi(value->c_str());
}

std::string TagOf(const HtmlElement& element)
{
    std::string tag;
    element.TagName(&tag);
    for (char& c : tag)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tag;
}

bool IsImage(const HtmlElement& element)
{
    std::string tag;
    element.TagName(&tag);
    return tag.size() == 3 && std::toupper(static_cast<unsigned char>(tag[0])) == 'I' &&
           std::toupper(static_cast<unsigned char>(tag[1])) == 'M' && std::toupper(static_cast<unsigned char>(tag[2])) == 'G';
}

// The service's placeholder picture, on its picture host (PictureBase, else the service's host).
std::string DefaultBlogPicture()
{
    std::string base = ReadString(HKEY_CURRENT_USER, kTivaroSettingsKey, "PictureBase").value_or("");
    if (base.empty())
        base = BandEndpoints::Load().serviceBase;
    return base + kDefaultBlogPicturePath;
}

} // namespace

std::string CZuntCaptureWnd::TitleOr(const HtmlDocument& document)
{
    std::string title;
    document.Title(&title);
    if (title.empty())
        HtmlDocument(Page()).Title(&title);
    return title;
}

bool CZuntCaptureWnd::FindTextSelection(HtmlDocument* document, HtmlSelection* selection)
{
    WebBrowser* page = Page();
    if (!page)
        return false;
    // The page's own document first, then its frames (nested ones too), then any frame that was
    // registered by name: the first one that holds a selection.
    std::vector<std::string> frames;
    for (const HtmlDocument::Frame& frame : HtmlDocument::Frames(page))
        frames.push_back(frame.top ? std::string() : frame.id);
    for (const auto& [name, frame] : m_frameRegistry)
        frames.push_back(frame);
    for (const std::string& frame : frames) {
        HtmlDocument candidate(page, frame);
        HtmlSelection found;
        if (candidate.Selection(&found) == S_OK && found.saved != 0 && !found.text.empty()) {
            *document = candidate;
            *selection = found;
            return true;
        }
    }
    return false;
}

void CZuntCaptureWnd::ScrapSelection()
{
    WebBrowser* page = Page();
    if (!page)
        return;
    HtmlDocument document(page);
    HtmlSelection selection;
    if (!FindTextSelection(&document, &selection)) {
        // A page that did not say whether it holds a selection is not picked from either.
        if (!ClipRanOut())
            BeginCapture(kModeContent);
        return;
    }
    std::string title, address;
    document.Title(&title);
    document.Url(&address);
    if (IsClippingListedUrl(address)) {
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    std::vector<std::string> sheets;
    const std::string style = document.StyleSheets(&sheets) == S_OK ? StyleArgument(sheets) : std::string();
    DeliverScrap(kScrapContent, StyledContentCall(style, selection.html, address, title, ""), false);
}

void CZuntCaptureWnd::ScrapPageAddress(bool blog)
{
    WebBrowser* page = Page();
    if (!page)
        return;
    HtmlDocument top(page);
    std::string title, address;
    if (top.Url(&address) != S_OK)
        return;
    if (blog) {
        DeliverScrap(kScrapBlogAddress, BlogAddressCall(address), false);
        return;
    }
    top.Title(&title);
    DeliverScrap(kScrapAddress, PageAddressCall(address, title), false);
}

// The nearest of the element and its ancestors that scrolls it on an axis (its client box
// shorter than what it scrolls), below its document's own scroller, which the engine lays out
// beyond the viewport for a picture: null when there is none.
HtmlElement CZuntCaptureWnd::FindScroller(const HtmlElement& element, bool vertical)
{
    for (HtmlElement at = element; !at.IsNull();) {
        const std::string tag = TagOf(at);
        if (tag == "BODY" || tag == "HTML")
            break;
        HtmlMetrics m;
        if (at.Metrics(&m) == S_OK && (vertical ? m.client_height != 0 && m.client_height < m.scroll_height
                                                : m.client_width != 0 && m.client_width < m.scroll_width))
            return at;
        HtmlElement parent;
        if (at.Parent(&parent) != S_OK)
            break;
        at = parent;
    }
    return HtmlElement();
}

// The client box of a scroller where the window shows it, and its scroll offset on the axis.
bool CZuntCaptureWnd::ScrollerView(const HtmlElement& scroller, RECT* view, int* offset, bool vertical)
{
    HtmlMetrics m;
    if (scroller.Metrics(&m) != S_OK)
        return false;
    RECT box{m.bounding.left + m.client_left, m.bounding.top + m.client_top, 0, 0};
    box.right = box.left + m.client_width;
    box.bottom = box.top + m.client_height;
    POINT shift{0, 0};
    if (m_frameList.empty())
        shift = m_frameOffset;
    else
        AddFrameOffset(scroller, &shift);
    OffsetRect(&box, shift.x, shift.y);
    *view = box;
    *offset = vertical ? m.scroll_top : m.scroll_left;
    return true;
}

// The element's whole content as the page would show it unclipped: what its scrollers hide is
// scrolled into their view band by band and tile by tile, and the pieces joined; the scrollers
// are set back after. An axis whose scroller does not move (content that overflows its box
// visibly) is taken from the page as it lies.
HRESULT CZuntCaptureWnd::PictureThroughScrollers(const HtmlElement& element, const HtmlElement& v, const HtmlElement& h,
                                                 WebPicture* picture)
{
    WebBrowser* page = Page();
    RECT rect{};
    if (!page || !GetElementContentRect(element, &rect, true))
        return E_FAIL;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HtmlMetrics v_start{}, h_start{};
    if (!v.IsNull())
        v.Metrics(&v_start);
    if (!h.IsNull())
        h.Metrics(&h_start);
    WebPicture whole;
    whole.width = width;
    whole.height = height;
    whole.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    // Brings the element's row or column `need` into the scroller's view when it, or the rest
    // after it, is not in view; false when the scroller does not move it there.
    const auto bring = [&](const HtmlElement& scroller, bool vertical, int need, RECT* r, RECT* view) {
        int offset = 0;
        if (!GetElementContentRect(element, r, true) || !ScrollerView(scroller, view, &offset, vertical))
            return false;
        const int at = (vertical ? r->top : r->left) + need;
        const int start = vertical ? view->top : view->left;
        const int end = vertical ? view->bottom : view->right;
        if (at >= start && at < end && (vertical ? r->bottom : r->right) <= end)
            return true;
        HtmlMetrics m;
        if (scroller.Metrics(&m) != S_OK)
            return false;
        scroller.SetScroll(vertical ? m.scroll_left : m.scroll_left + at - start,
                           vertical ? m.scroll_top + at - start : m.scroll_top);
        if (!GetElementContentRect(element, r, true) || !ScrollerView(scroller, view, &offset, vertical))
            return false;
        const int moved = (vertical ? r->top : r->left) + need;
        return moved >= start && moved < end;
    };
    HRESULT hr = S_OK;
    bool v_moves = !v.IsNull(), h_moves = !h.IsNull();
    for (int y_need = 0; hr == S_OK && y_need < height;) {
        RECT r{}, view{};
        if (v_moves && !bring(v, true, y_need, &r, &view))
            v_moves = false;
        int band_end = height;
        for (int x_need = 0; hr == S_OK && x_need < width;) {
            RECT hview{};
            if (h_moves && !bring(h, false, x_need, &r, &hview))
                h_moves = false;
            if (!GetElementContentRect(element, &r, true)) {
                hr = E_FAIL;
                break;
            }
            RECT piece{r.left + x_need, r.top + y_need, r.right, r.bottom};
            int offset = 0;
            if (v_moves && ScrollerView(v, &view, &offset, true)) {
                piece.top = std::max(piece.top, view.top);
                piece.bottom = std::min(piece.bottom, view.bottom);
            }
            if (h_moves && ScrollerView(h, &hview, &offset, false)) {
                piece.left = std::max(piece.left, hview.left);
                piece.right = std::min(piece.right, hview.right);
            }
            if (IsRectEmpty(&piece) || piece.top != r.top + y_need || piece.left != r.left + x_need) {
                hr = E_FAIL;
                break;
            }
            WebPicture part;
            hr = CaptureViewRect(page, piece, &part);
            if (hr != S_OK)
                break;
            if (part.width != piece.right - piece.left || part.height != piece.bottom - piece.top) {
                hr = E_FAIL;
                break;
            }
            for (int y = 0; y < part.height; ++y)
                std::memcpy(&whole.pixels[static_cast<std::size_t>(y_need + y) * width + x_need],
                            &part.pixels[static_cast<std::size_t>(y) * part.width], static_cast<std::size_t>(part.width) * 4);
            x_need = piece.right - r.left;
            band_end = piece.bottom - r.top;
        }
        y_need = band_end;
    }
    if (!v.IsNull())
        v.SetScroll(v_start.scroll_left, v_start.scroll_top);
    if (!h.IsNull() && !(h.Id() == v.Id() && h.FrameId() == v.FrameId()))
        h.SetScroll(h_start.scroll_left, h_start.scroll_top);
    if (hr == S_OK)
        *picture = std::move(whole);
    return hr;
}

std::optional<std::string> CZuntCaptureWnd::MakeElementPicture(const HtmlElement& element)
{
    // The element's content rectangle, as its outline: inside the border, and the whole of what
    // it scrolls.
    WebBrowser* page = Page();
    RECT rect{};
    if (!page || !GetElementContentRect(element, &rect, true))
        return std::nullopt;
    if (!PictureSizeFits(rect.right - rect.left, rect.bottom - rect.top)) {
        Tell(kPictureTooLargeText);
        return std::nullopt;
    }
    const HtmlElement v = FindScroller(element, true), h = FindScroller(element, false);
    WebPicture picture;
    const HRESULT hr = v.IsNull() && h.IsNull() ? CaptureViewRect(page, rect, &picture)
                                                : PictureThroughScrollers(element, v, h, &picture);
    if (hr != S_OK)
        return std::nullopt;
    return SavePictureFile(std::move(picture), kElementJpegQuality);
}

// The outline must not be in the picture, nor the mini bar and the tips over the page.
void CZuntCaptureWnd::TakeOffOutline()
{
    ShowMiniSnabber(false);
    RECT outline = m_highlight;
    SetRectEmpty(&m_highlight);
    InvalidateServer(&outline);
}

void CZuntCaptureWnd::ScrapPickedPicture(const HitResult& hit)
{
    const HtmlDocument& document = *hit.document;
    const std::string title = TitleOr(document);
    std::string address;
    document.Url(&address);
    if (IsClippingListedUrl(address)) {
        EndCapture();
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    TakeOffOutline();
    // Nor the page's text selection: it is kept aside while the picture is made.
    HtmlDocument selected = document;
    HtmlSelection selection;
    const bool had_selection = FindTextSelection(&selected, &selection);
    if (had_selection)
        selected.EmptySelection();
    const auto path = MakeElementPicture(hit.element);
    if (had_selection)
        selected.RestoreSelection(selection);
    EndCapture();
    if (path)
        DeliverScrap(kScrapContent, PictureCall(ForwardSlashes(*path), address, title), false);
}

bool CZuntCaptureWnd::MakeContentPictures(const HtmlElement& element)
{
    std::vector<HtmlElement> images;
    if (element.QueryAll("img", &images) != S_OK)
        return false;
    for (const HtmlElement& image : images) {
        CScrapItem item;
        std::optional<std::string> source;
        image.GetAttribute("src", &source);
        item.source = source.value_or("");
        item.width = NumberAttribute(image, "width");
        item.height = NumberAttribute(image, "height");
        image.OuterHtml(&item.markup);
        const auto same = std::find_if(m_imageList.begin(), m_imageList.end(), [&](const CScrapItem& made) {
            return made.source == item.source && made.width == item.width && made.height == item.height;
        });
        if (same != m_imageList.end()) {
            item.file = same->file;
        } else {
            const auto path = MakeElementPicture(image);
            if (!path)
                continue; // that IMG keeps its page address
            item.file = LocalFileReference(*path);
        }
        m_imageList.push_back(std::move(item));
    }
    return true;
}

void CZuntCaptureWnd::ScrapPickedContent(const HitResult& hit)
{
    const HtmlDocument& document = *hit.document;
    std::vector<std::string> sheets;
    if (document.StyleSheets(&sheets) != S_OK) {
        EndCapture();
        return;
    }
    // A picked picture is scrapped as in picture mode.
    if (IsImage(hit.element)) {
        ScrapPickedPicture(hit);
        return;
    }
    std::string markup;
    hit.element.OuterHtml(&markup);
    markup = WrapTableMarkup(markup);
    const std::string style = StyleArgument(sheets);
    const std::string title = TitleOr(document);
    std::string address;
    document.Url(&address);
    TakeOffOutline();
    m_imageList.clear();
    MakeContentPictures(hit.element);
    EndCapture();
    std::vector<std::string> references;
    for (const CScrapItem& item : m_imageList)
        references.push_back(item.file);
    const std::string files = JoinFileReferences(references);
    if (!m_imageList.empty()) {
        CScrapHtmlDlg localiser(document, markup, m_imageList, DefaultBlogPicture());
        if (localiser.DoModal() == 1)
            markup = localiser.Markup();
    }
    m_imageList.clear();
    if (IsClippingListedUrl(address)) {
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    DeliverScrap(kScrapContent, StyledContentCall(style, markup, address, title, files), false);
}

} // namespace zunt
