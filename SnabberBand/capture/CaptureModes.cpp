/*
 * Runs the three pick modes of a capture window. BeginCapture subclasses the page's document
 * window and takes the mouse; mouse messages then either hit-test elements or draw a dragged band;
 * EndCapture undoes both. A hit test turns a screen point into client coordinates and asks the top
 * document for the element there. It then descends through FRAME and IFRAME documents, adding each
 * frame's offset, and climbs to a container that has a box. m_frameOffset and m_frameList carry
 * that frame path from a hit test to the rectangle computations that follow it. Area mode anchors
 * the band at the press, scrolls the page when the drag nears an edge, and on release has the
 * engine render the band into a picture file for delivery.
 */
#include "CZuntCaptureWnd.h"

#include "CCaptureTipWnd.h"
#include "ClippingList.h"
#include "PictureFile.h"
#include "ScrapText.h"

#include <SnabberBand/band/BandMessages.h>

#include <platform/gdi/Gdi.h>
#include <platform/web/WebBrowser.h>
#include <platform/web/WebPicture.h>
#include <shared/channels/ZuntChannels.h>

#include <algorithm>
#include <cctype>

using namespace win;

namespace zunt {

namespace {

// How close to an edge of the page an area drag scrolls it, and by how much per mouse move.
constexpr int kEdgeZone = 15;
constexpr int kLineStep = 40;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Tags are uppercased so comparisons with "IFRAME", "TABLE" and "AREA" hold in whatever case the
// engine reports them.
std::string TagOf(const HtmlElement& element)
{
    std::string tag;
    element.TagName(&tag);
    return Upper(tag);
}

// An empty frame id stands for the top document, so "" and the top's id compare equal.
bool SameFrame(const std::string& a, const std::string& b, const std::string& top)
{
    return (a.empty() ? top : a) == (b.empty() ? top : b);
}

} // namespace

bool CZuntCaptureWnd::BeginCapture(int mode)
{

    WebBrowser* page = Page();
    // Without a live page window, nothing changes and no capture starts.
    if (!page || !IsWindow(page->Window()))
        return false;
    // A capture already running keeps its mode: a second request neither starts nor changes one.
    if (m_server)
        return false;
    m_mode = mode;
    m_dragging = false;
    m_server = page->Window();
    // The map entry is made before the window procedure is swapped, so it is already there when
    // the first message reaches ServerProc.
    Subclassed()[m_server] = this;
    m_serverPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(m_server, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CZuntCaptureWnd::ServerProc)));
    SetRectEmpty(&m_highlight);
    // With the mouse captured by this hidden window, mouse messages arrive here in its client
    // coordinates; the handlers convert them to screen coordinates.
    SetCapture(m_hWnd);
    m_frameList.clear();
    // A tip position of (0,0) counts as unset, and no tip is shown.
    if (m_tip.x != 0 || m_tip.y != 0)
        CCaptureTipWnd::ShowTip(m_hWnd, m_tip.x, m_tip.y, mode);
    return true;
}

bool CZuntCaptureWnd::EndCapture()
{
    CloseGuideTips();
    // Only an area drag clips the cursor and sets the cross cursor, so only that case restores
    // them.
    if (m_mode == kModeArea && m_dragging) {
        ClipCursor(nullptr);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
    m_dragging = false;
    if (HWND notifier = FindWindow(kNotifierWindowClass, nullptr))
        SendMessage(notifier, Wmz().miniSnabberShow, 1, 0);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    SetRectEmpty(&m_highlight);
    m_frameList.clear();
    // The outline was drawn straight onto the window's DC. m_highlight is emptied first, so this
    // forced repaint wipes the outline before the subclass is removed.
    if (m_server && IsWindow(m_server)) {
        InvalidateRect(m_server, nullptr, FALSE);
        UpdateWindow(m_server);
    }
    Unsubclass();
    return true;
}

std::optional<HtmlDocument> CZuntCaptureWnd::FrameDocument(const HtmlDocument& parent, const HtmlElement& frame_element)
{
    HtmlDocument inner(Page());
    // S_OK means the element itself gives the frame's document.
    if (parent.ContentDocument(frame_element, &inner) == S_OK)
        return inner;
    // A frame the engine does not show through its element: the one loaded under its name.
    std::optional<std::string> name;
    if (frame_element.GetAttribute("name", &name) == S_OK && name) {
        const auto found = m_frameRegistry.find(*name);
        if (found != m_frameRegistry.end())
            return HtmlDocument(Page(), found->second);
    }
    return std::nullopt;
}

bool CZuntCaptureWnd::HitTestElement(POINT screen, bool want_table, bool record, HitResult* hit)
{
    WebBrowser* page = Page();
    if (!page || !m_server)
        return false;
    // The page's rectangle decides, not the window the point would reach: the capture window
    // holds the mouse, and a guide tip may float over the page.
    const RECT window = ServerScreenRect();
    // A point off the page clears any outline by repainting the whole page, and the hit fails.
    if (!PtInRect(&window, screen)) {
        if (!IsRectEmpty(&m_highlight)) {
            InvalidateServer(nullptr);
            SetRectEmpty(&m_highlight);
        }
        return false;
    }
    POINT point = screen;
    ScreenToClient(m_server, &point);
    HtmlDocument document(page);
    HtmlElement element;
    if (document.ElementFromPoint(point, &element) != S_OK)
        return false;
    // Every hit test restarts the frame path: zero offset and no hops until HitTestFrame adds
    // them.
    m_frameOffset = {0, 0};
    m_frameList.clear();
    std::string tag = TagOf(element);
    // Image-map AREA elements are never picked.
    if (tag == "AREA")
        return false;
    // The result is ignored: when a frame cannot be entered, the frame element itself stays the
    // hit.
    if (tag == "IFRAME" || tag == "FRAME")
        HitTestFrame(&document, &element, point, record);
    // With Ctrl held, the nearest TABLE ancestor is taken; without one, the element stays as it
    // was.
    if (want_table) {
        for (HtmlElement up = element; !up.IsNull();) {
            if (TagOf(up) == "TABLE") {
                element = up;
                break;
            }
            HtmlElement parent;
            if (up.Parent(&parent) != S_OK)
                break;
            up = parent;
        }
    }
    // Inline pieces without a box, and empty table parts, give way to their container.
    for (;;) {
        RECT rect{};
        bool empty_t = false;
        tag = TagOf(element);
        // Tags starting with T (TABLE, TBODY, TR, TD and others) are skipped when their inner
        // markup is empty, even if they have a box.
        if (!tag.empty() && tag[0] == 'T') {
            std::string inner;
            empty_t = element.InnerHtml(&inner) == S_OK && inner.empty();
        }
        if (GetElementContentRect(element, &rect, true) && !empty_t)
            break;
        HtmlElement parent;
        // Climbing past the root without finding a box fails the hit.
        if (element.Parent(&parent) != S_OK || parent.IsNull())
            return false;
        element = parent;
    }
    hit->element = element;
    // After HitTestFrame, document is the innermost frame's document, not the top one. Only
    // recording hits keep it, and PickElement requires it.
    if (record)
        hit->document = document;
    return true;
}

bool CZuntCaptureWnd::HitTestFrame(HtmlDocument* document, HtmlElement* element, POINT point, bool record)
{
    for (;;) {
        // At each level the frame's document is entered and the point is moved into it. For
        // example, a frame whose content starts at (100,50) turns (130,70) into (30,20).
        std::optional<HtmlDocument> inner = FrameDocument(*document, *element);
        if (!inner)
            return false;
        RECT frame_rect{};
        // Measured without the frame offset, so the rectangle is relative to the parent document,
        // which is the space the point is in at this level.
        GetElementContentRect(*element, &frame_rect, false);
        point.x -= frame_rect.left;
        point.y -= frame_rect.top;
        HtmlElement found;
        if (inner->ElementFromPoint(point, &found) != S_OK)
            return false;
        if (record)
            m_frameList.push_back({*element, inner->FrameId()});
        m_frameOffset.x += frame_rect.left;
        m_frameOffset.y += frame_rect.top;
        *document = *inner;
        *element = found;
        const std::string tag = TagOf(found);
        // A FRAME or IFRAME found inside a frame sends the loop one level deeper.
        if (tag != "IFRAME" && tag != "FRAME")
            return true;
    }
}

bool CZuntCaptureWnd::GetElementContentRect(const HtmlElement& element, RECT* rect, bool with_frame_offset)
{
    HtmlMetrics m;
    if (element.Metrics(&m) != S_OK)
        return false;
    int width = m.client_width, height = m.client_height;
    // The scroll size counts only when it is larger and the client box is wider than 2 px. A
    // client width of 200 with scroll width 500 gives 500; a client width of 2 keeps 2.
    if (m.scroll_width > width && m.client_width > 2)
        width = m.scroll_width;
    if (m.scroll_height > height && m.client_height > 2)
        height = m.scroll_height;
    // A zero client size, as with inline elements, falls back to the bounding box; an empty box
    // fails.
    if (width == 0 || height == 0) {
        *rect = m.bounding;
        if (IsRectEmpty(rect))
            return false;
    } else {
        // The content origin is the border box plus the border, minus the scroll. For example,
        // left 100, client_left 2 and scroll_left 30 give 72.
        rect->left = m.bounding.left + m.client_left - m.scroll_left;
        rect->top = m.bounding.top + m.client_top - m.scroll_top;
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
    }
    if (with_frame_offset) {
        POINT offset{0, 0};
        // With no hops recorded, as after a non-recording hit test, the offset accumulated by the
        // last hit test is used. Otherwise the offset comes from the hop whose frame holds the
        // element.
        if (m_frameList.empty())
            offset = m_frameOffset;
        else
            AddFrameOffset(element, &offset);
        OffsetRect(rect, offset.x, offset.y);
    }
    return true;
}

bool CZuntCaptureWnd::AddFrameOffset(const HtmlElement& element, POINT* point)
{
    WebBrowser* page = Page();
    if (!page)
        return false;
    std::string top;
    // The top frame's id is the one flagged top; with none flagged, top stays empty.
    for (const HtmlDocument::Frame& frame : HtmlDocument::Frames(page))
        if (frame.top)
            top = frame.id;
    // The rectangle of the matching hop's frame element is itself measured with offset, so outer
    // frames add their offsets through the recursion.
    for (const FrameHop& hop : m_frameList) {
        if (!SameFrame(hop.frame, element.FrameId(), top))
            continue;
        RECT outer{};
        if (!GetElementContentRect(hop.element, &outer, true))
            return false;
        point->x += outer.left;
        point->y += outer.top;
        return true;
    }
    // An element in a frame that no hop matches, such as the top document, gets no offset.
    return false;
}

void CZuntCaptureWnd::OnMouseMove(WPARAM keys, POINT point)
{
    if (!m_server)
        return;
    ClientToScreen(m_hWnd, &point);
    // Area mode only sets the cursor shape and, during a drag, moves the band; no element outline
    // is drawn.
    if (m_mode == kModeArea) {
        const RECT window = ServerScreenRect();
        SetCursor(LoadCursor(nullptr, PtInRect(&window, point) ? IDC_CROSS : IDC_ARROW));
        if (m_dragging)
            DragArea(point);
        return;
    }
    MoveHighlight(point, (keys & MK_CONTROL) != 0);
}

void CZuntCaptureWnd::MoveHighlight(POINT screen, bool want_table)
{
    HitResult hit;
    if (!HitTestElement(screen, want_table, false, &hit)) {
        InvalidateServer(&m_highlight);
        SetRectEmpty(&m_highlight);
        if (m_server)
            UpdateWindow(m_server);
        return;
    }
    RECT rect{};
    // An unchanged rectangle is not redrawn.
    if (!GetElementContentRect(hit.element, &rect, true) || EqualRect(&rect, &m_highlight))
        return;
    // The old outline is erased and painted over before the new one is drawn directly on the
    // window's DC.
    InvalidateServer(&m_highlight);
    SetRectEmpty(&m_highlight);
    UpdateWindow(m_server);
    m_highlight = rect;
    HDC dc = GetDC(m_server);
    DrawHighlight(dc);
    ReleaseDC(m_server, dc);
}

void CZuntCaptureWnd::OnLButtonDown(WPARAM keys, POINT point)
{

    if (!m_server)
        return;
    // Set in every mode, but OnLButtonUp acts on it only in area mode.
    m_dragging = true;
    ClientToScreen(m_hWnd, &point);
    if (m_mode == kModeArea)
        PressArea(point);
    else
        PickElement(point, (keys & MK_CONTROL) != 0);
}

void CZuntCaptureWnd::PickElement(POINT screen, bool want_table)
{
    HitResult hit;
    // A miss (off the page, an AREA, or no box anywhere up the chain) ends the capture with
    // nothing delivered.
    if (!HitTestElement(screen, want_table, true, &hit) || !hit.document) {
        EndCapture();
        return;
    }
    if (m_mode == kModeContent)
        ScrapPickedContent(hit);
    else
        ScrapPickedPicture(hit);
}

void CZuntCaptureWnd::OnLButtonUp(WPARAM, POINT)
{
    const bool was_dragging = m_dragging;
    // Cleared before ReleaseArea runs, so a second button-up cannot release the same band twice.
    m_dragging = false;
    if (m_server && m_mode == kModeArea && was_dragging)
        ReleaseArea();
}

void CZuntCaptureWnd::PressArea(POINT screen)
{
    HtmlDocument top(Page());
    std::string address;
    top.Url(&address);
    // On a listed address the press ends the capture, and only the page address is delivered.
    if (IsClippingListedUrl(address)) {
        const std::string title = TitleOr(top);
        EndCapture();
        DeliverScrap(kScrapAddress, PageAddressCall(address, title), true);
        return;
    }
    const RECT window = ServerScreenRect();
    // A press outside the page ends the capture.
    if (!PtInRect(&window, screen)) {
        EndCapture();
        return;
    }
    ShowMiniSnabber(false);
    // The band cannot leave the page: the cursor stays over it until the release or the end.
    ClipCursor(&window);
    m_anchor = screen;
    ScreenToClient(m_server, &m_anchor);
    m_scroll = {0, 0};
    // The engine scrolls a standards-mode page by its root element, a quirks-mode page by BODY:
    // the root is tried first.
    HtmlElement root, body;
    HtmlMetrics m;
    m_scrollerKind = kScrollNone;
    // A scroller needs all four sizes nonzero. m keeps the metrics of the element that passed,
    // which gives the starting scroll position.
    if (top.DocumentElement(&root) == S_OK && !root.IsNull() && root.Metrics(&m) == S_OK && m.client_height &&
        m.client_width && m.scroll_height && m.scroll_width)
        m_scrollerKind = kScrollRoot;
    else if (top.Body(&body) == S_OK && !body.IsNull() && body.Metrics(&m) == S_OK && m.client_height && m.client_width &&
             m.scroll_height && m.scroll_width)
        m_scrollerKind = kScrollBody;
    if (m_scrollerKind != kScrollNone)
        m_scroll = {m.scroll_left, m.scroll_top};
}

void CZuntCaptureWnd::DragArea(POINT screen)
{
    HDC dc = GetDC(m_server);
    // DrawFocusRect draws by XOR, so drawing it again over the same rectangle erases the old band.
    if (!IsRectEmpty(&m_highlight))
        DrawFocusRect(dc, &m_highlight);
    const RECT window = ServerScreenRect();
    // The band stays inside the page, wherever the mouse goes.
    screen.x = std::clamp(screen.x, window.left, window.right - 1);
    screen.y = std::clamp(screen.y, window.top, window.bottom - 1);
    HtmlDocument top(Page());
    HtmlElement scroller;
    if (m_scrollerKind == kScrollRoot)
        top.DocumentElement(&scroller);
    else
        top.Body(&scroller);
    HtmlMetrics m;
    bool scrolled = false;
    if (m_scrollerKind != kScrollNone && !scroller.IsNull() && scroller.Metrics(&m) == S_OK) {
        int dx = 0, dy = 0;
        // For example, with window.bottom 600 and the cursor at y 590, the gap is 10, which is
        // less than 15, so the page scrolls down by 40.
        if (screen.y - window.top < kEdgeZone)
            dy = -kLineStep;
        else if (window.bottom - screen.y < kEdgeZone)
            dy = kLineStep;
        if (screen.x - window.left < kEdgeZone)
            dx = -kLineStep;
        else if (window.right - screen.x < kEdgeZone)
            dx = kLineStep;
        if (dx || dy)
            scroller.SetScroll(m.scroll_left + dx, m.scroll_top + dy, &m);
        // The page may stop short of what was asked: the anchor follows where it really went.
        if (m.scroll_left != m_scroll.x || m.scroll_top != m_scroll.y) {
            // The anchor keeps its place on the page. Scrolling down from 0 to 40 moves anchor.y
            // up by 40 in the window.
            m_anchor.x += m_scroll.x - m.scroll_left;
            m_anchor.y += m_scroll.y - m.scroll_top;
            m_scroll = {m.scroll_left, m.scroll_top};
            scrolled = true;
        }
    }
    POINT client = screen;
    ScreenToClient(m_server, &client);
    // Normalized so the anchor may be any corner of the band.
    m_highlight = {std::min(m_anchor.x, client.x), std::min(m_anchor.y, client.y), std::max(m_anchor.x, client.x),
                   std::max(m_anchor.y, client.y)};
    DrawFocusRect(dc, &m_highlight);
    ReleaseDC(m_server, dc);
    if (scrolled)
        InvalidateServer(nullptr);
}

void CZuntCaptureWnd::ReleaseArea()
{
    ClipCursor(nullptr);
    if (IsRectEmpty(&m_highlight))
        return; // a click without a drag: the capture goes on
    HDC dc = GetDC(m_server);
    // Erases the XOR band from the screen; the picture is rendered from the page.
    DrawFocusRect(dc, &m_highlight);
    ReleaseDC(m_server, dc);
    WebPicture picture;
    std::optional<std::string> path;
    // The band is in window coordinates, which the page's scroll position places on the page.
    WebBrowser* page = Page();
    HtmlDocument top(page);
    // A band that is too large tells the member; path stays empty, and the capture ends with
    // nothing delivered.
    if (!PictureSizeFits(m_highlight.right - m_highlight.left, m_highlight.bottom - m_highlight.top))
        Tell(kPictureTooLargeText);
    else if (page && CaptureViewRect(page, m_highlight, &picture) == S_OK)
        path = SavePictureFile(std::move(picture), std::nullopt);
    std::string title, address;
    // Title and address are read before EndCapture unsubclasses the page.
    top.Title(&title);
    top.Url(&address);
    EndCapture();
    if (path)
        DeliverScrap(kScrapContent, PictureCall(ForwardSlashes(*path), address, title), false);
}

} // namespace zunt
