#pragma once

// Pictures of a page as the browser renders it: an element, or a rectangle of the top
// document, content outside the viewport included (the page is laid out beyond it for the
// capture). What an element scrolls out of its own box is not drawn: its scroller shows what it
// shows (the band scrolls scrollers and joins the pieces). Pixels are 32-bit 0xAARRGGBB, top-down, as the window layer's surfaces hold them.

#include <platform/web/HtmlDocument.h>

#include <cstdint>
#include <vector>

namespace win {

struct WebPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Largest side we capture, the most a JPEG file can hold; a larger picture, or one of more pixels
// than the system's picture bound (PictureLimits.h), is refused (E_INVALIDARG). The engine draws
// a large picture in pieces of at most kShotSide a side, joined here.
inline constexpr int kMaxPictureSide = 65535;
inline constexpr int kShotSide = 8192;
// Whether a picture of width x height pixels can be made.
bool PictureSizeFits(long long width, long long height);

// page_rect is in CSS pixels of the top document (scroll offsets included).
HRESULT CapturePageRect(WebBrowser* browser, const RECT& page_rect, WebPicture* picture);
// view_rect is where the page's window shows it: the top document's viewport coordinates, which
// are the window's client coordinates. What lies beyond the viewport is laid out for the shot.
HRESULT CaptureViewRect(WebBrowser* browser, const RECT& view_rect, WebPicture* picture);
// The element's border box, wherever it is on the page, in a frame or not.
HRESULT CaptureElement(WebBrowser* browser, const HtmlElement& element, WebPicture* picture);
// The element that script handed the host as an object (an argument of window.external or of a
// control's method). Inside that call the page waits for us and cannot be asked: a top document
// element is taken from what the window shows at the place it had when the call was made, and
// must be wholly in view (else E_FAIL); an element of a frame is refused then
// (RPC_E_CANTCALLOUT_ININPUTSYNCCALL).
HRESULT CaptureElementObject(WebBrowser* browser, IDispatch* element, WebPicture* picture);
// The same picture as a top-down 32-bit DIB section; null on failure.
HBITMAP PictureToDib(const WebPicture& picture);

} // namespace win
