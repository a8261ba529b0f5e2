#include <platform/web/WebPicture.h>

#include <platform/web/Base64.h>
#include <platform/web/PageSession.h>

#include <platform/gdi/Gdi.h>
#include <platform/gdiplus/ImageCodecs.h>

#include <platform/base/PictureLimits.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace win {

using nlohmann::json;

namespace {

// Where a frame's viewport starts in the top document: its owner element's content box, frame
// by frame up to the top.
bool FrameOffset(web::PageSession& session, const std::string& frame, double* x, double* y)
{
    *x = *y = 0;
    std::string current = frame;
    if (current.empty() || current == session.TopFrame())
        return true;
    web::CallResult owner = session.Call("DOM.getFrameOwner", {{"frameId", current}});
    if (!owner.ok)
        return false;
    web::CallResult box = session.Call("DOM.getBoxModel", {{"backendNodeId", owner.result.value("backendNodeId", 0)}});
    if (!box.ok)
        return false;
    const json& content = box.result["model"]["content"];
    web::ScriptResult scroll = session.Op({}, "view", json::array());
    if (scroll.hr != S_OK)
        return false;
    // The box model is in the top viewport's coordinates.
    *x = content[0].get<double>() + scroll.value[0].get<double>();
    *y = content[1].get<double>() + scroll.value[1].get<double>();
    return true;
}

bool ValidSize(const RECT& page_rect)
{
    return PictureSizeFits(static_cast<long long>(page_rect.right) - page_rect.left,
                           static_cast<long long>(page_rect.bottom) - page_rect.top);
}

// beyond: lay the page out past its viewport for the shot.
HRESULT Shoot(web::PageSession& session, const RECT& page_rect, bool beyond, WebPicture* picture)
{
    const int width = page_rect.right - page_rect.left;
    const int height = page_rect.bottom - page_rect.top;
    web::CallResult shot = session.Call(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"captureBeyondViewport", beyond},
         {"fromSurface", true},
         {"clip", {{"x", page_rect.left}, {"y", page_rect.top}, {"width", width}, {"height", height}, {"scale", 1}}}});
    if (!shot.ok)
        return E_FAIL;
    auto png = web::Base64Decode(shot.result.value("data", ""));
    if (!png)
        return E_FAIL;
    Gdiplus::codec::Picture decoded;
    if (Gdiplus::codec::DecodePng({reinterpret_cast<const BYTE*>(png->data()), png->size()}, decoded) != Gdiplus::Ok)
        return E_FAIL;
    picture->width = static_cast<int>(decoded.width);
    picture->height = static_cast<int>(decoded.height);
    // The decoder's pixels are already ours in layout: taken, not copied (a tall shot is tens of
    // megabytes).
    picture->pixels = std::move(decoded.pixels);
    return S_OK;
}

// A picture larger than one shot, in shots of at most kShotSide a side joined in one picture.
HRESULT ShootInPieces(web::PageSession& session, const RECT& page_rect, WebPicture* picture)
{
    const int width = page_rect.right - page_rect.left;
    const int height = page_rect.bottom - page_rect.top;
    WebPicture whole;
    whole.width = width;
    whole.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= kShotSide) {
        // One column of shots: each follows the last in the picture's rows, so they are laid end
        // to end, each pixel copied once.
        whole.pixels.reserve(count);
        for (int top = 0; top < height; top += kShotSide) {
            const RECT piece{page_rect.left, page_rect.top + top, page_rect.right,
                             page_rect.top + std::min(top + kShotSide, height)};
            WebPicture part;
            if (const HRESULT hr = Shoot(session, piece, true, &part); hr != S_OK)
                return hr;
            if (part.width != width || part.height != piece.bottom - piece.top)
                return E_FAIL;
            whole.pixels.insert(whole.pixels.end(), part.pixels.begin(), part.pixels.end());
        }
        *picture = std::move(whole);
        return S_OK;
    }
    whole.pixels.assign(count, 0xFF000000u);
    for (int top = 0; top < height; top += kShotSide) {
        for (int left = 0; left < width; left += kShotSide) {
            const RECT piece{page_rect.left + left, page_rect.top + top,
                             page_rect.left + std::min(left + kShotSide, width), page_rect.top + std::min(top + kShotSide, height)};
            WebPicture part;
            // A piece is most often beyond the viewport, and the rest of the picture is.
            if (const HRESULT hr = Shoot(session, piece, true, &part); hr != S_OK)
                return hr;
            if (part.width != piece.right - piece.left || part.height != piece.bottom - piece.top)
                return E_FAIL;
            for (int y = 0; y < part.height; ++y)
                std::memcpy(&whole.pixels[static_cast<std::size_t>(top + y) * width + left],
                            &part.pixels[static_cast<std::size_t>(y) * part.width], static_cast<std::size_t>(part.width) * 4);
        }
    }
    *picture = std::move(whole);
    return S_OK;
}

HRESULT CaptureElementIn(WebBrowser* browser, const std::string& frame, long id, WebPicture* picture)
{
    web::PageSession& session = browser->Session();
    web::ScriptResult rect = session.Op(frame, "pageRect", json::array({id}));
    if (rect.hr != S_OK)
        return rect.hr == RPC_E_CANTCALLOUT_ININPUTSYNCCALL ? rect.hr : E_FAIL;
    double x = 0, y = 0;
    if (!FrameOffset(session, frame, &x, &y))
        return E_FAIL;
    if (!frame.empty() && frame != session.TopFrame()) {
        // pageRect counted the frame's own scroll; the owner's box gives its viewport's place.
        web::ScriptResult inner = session.Op(frame, "view", json::array());
        if (inner.hr == S_OK) {
            x -= inner.value[0].get<double>();
            y -= inner.value[1].get<double>();
        }
    }
    const double left = x + rect.value.value("x", 0.0);
    const double top = y + rect.value.value("y", 0.0);
    const RECT page{static_cast<LONG>(std::floor(left)), static_cast<LONG>(std::floor(top)),
                    static_cast<LONG>(std::ceil(left + rect.value.value("width", 0.0))),
                    static_cast<LONG>(std::ceil(top + rect.value.value("height", 0.0)))};
    return CapturePageRect(browser, page, picture);
}

} // namespace

HRESULT CapturePageRect(WebBrowser* browser, const RECT& page_rect, WebPicture* picture)
{
    if (!ValidSize(page_rect))
        return E_INVALIDARG;
    web::PageSession& session = browser->Session();
    if (session.InBridgeCall())
        return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    // Laying the page out beyond its viewport costs a relayout and a repaint of the whole page:
    // only a rectangle that is not wholly on the screen needs it.
    bool beyond = true;
    web::ScriptResult view = session.Op({}, "view", json::array());
    if (view.hr == S_OK && view.value.is_array() && view.value.size() == 4) {
        const double x = view.value[0].get<double>(), y = view.value[1].get<double>();
        beyond = page_rect.left < x || page_rect.top < y || page_rect.right > x + view.value[2].get<double>() ||
                 page_rect.bottom > y + view.value[3].get<double>();
    }
    if (page_rect.right - page_rect.left > kShotSide || page_rect.bottom - page_rect.top > kShotSide)
        return ShootInPieces(session, page_rect, picture);
    return Shoot(session, page_rect, beyond, picture);
}

HRESULT CaptureViewRect(WebBrowser* browser, const RECT& view_rect, WebPicture* picture)
{
    web::PageSession& session = browser->Session();
    if (session.InBridgeCall())
        return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    web::ScriptResult view = session.Op({}, "view", json::array());
    if (view.hr != S_OK || !view.value.is_array() || view.value.size() != 4 || !view.value[0].is_number() ||
        !view.value[1].is_number())
        return E_FAIL;
    RECT page = view_rect;
    OffsetRect(&page, static_cast<int>(std::lround(view.value[0].get<double>())),
               static_cast<int>(std::lround(view.value[1].get<double>())));
    return CapturePageRect(browser, page, picture);
}

HRESULT CaptureElementObject(WebBrowser* browser, IDispatch* element, WebPicture* picture)
{
    web::ElementRef ref;
    if (!browser || !element || !web::ElementOf(element, &ref))
        return E_INVALIDARG;
    web::PageSession& session = browser->Session();
    if (!session.InBridgeCall()) {
        const long id = session.ReadingId(ref);
        return id ? CaptureElementIn(browser, ref.frame, id, picture) : E_FAIL;
    }
    if (!ref.box)
        return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    if (!ValidSize(*ref.box))
        return E_INVALIDARG;
    // The browser's own picture needs the page, which waits for us: the window's last frame is
    // what the member sees there.
    if (!browser->ShownPixels(*ref.box, &picture->pixels))
        return E_FAIL;
    picture->width = ref.box->right - ref.box->left;
    picture->height = ref.box->bottom - ref.box->top;
    return S_OK;
}

HRESULT CaptureElement(WebBrowser* browser, const HtmlElement& element, WebPicture* picture)
{
    if (element.IsNull())
        return E_INVALIDARG;
    return CaptureElementIn(browser, element.FrameId(), element.Id(), picture);
}

bool PictureSizeFits(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide && PictureFits(width, height);
}

HBITMAP PictureToDib(const WebPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits)
        std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(std::uint32_t));
    return dib;
}

} // namespace win
