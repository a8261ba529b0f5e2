#pragma once

// The capture window (class ZuntCaptureWnd_Class): one hidden child per browser window, through
// which every capture of its page happens. It takes WMZ_CAPTURE by CaptureKind, runs the three
// pick modes with the mouse (an element as content, an element as a picture, a dragged screen
// area), builds the scrap's script call, and hands it to the notifier, keeping it pending while
// the notifier starts or signs in (WMZ_LOGINSUCCESS sends it).
//
// The page is read through the engine's document model (HtmlDocument), which stands in for the
// browser's document interfaces; pictures are rendered by the engine from the page, never copied
// from the screen. The document window (the page's WebBrowser window) is subclassed while a
// capture runs, to draw the outline over the page.

#include <platform/framework/Wnd.h>
#include <platform/web/Browser.h>
#include <platform/web/BrowserInterfaces.h>
#include <platform/web/HtmlDocument.h>
#include <platform/web/WebPicture.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zunt {

// One picture of a content scrap: the IMG it was made for and the file that now holds it.
struct CScrapItem {
    std::string source; // the IMG's "src" attribute
    std::string file;   // "file:///" + the picture's path with forward slashes
    std::string markup; // the IMG's outer markup as the page gave it
    int width = 0;      // its "width" and "height" attributes
    int height = 0;
};

// How long one step of a clip (the request, a move or a press of a pick, an area's release) may
// wait on the page. A page busy in its own script holds every read of it; past this the clip is
// dropped and the member told with kClipRanOutText.
inline constexpr win::DWORD kClipDeadlineMs = 10000;
inline constexpr const char* kClipRanOutText = "페이지가 응답하지 않아 담지 못했습니다. 잠시 후 다시 해 주세요.";
// The picture of an element or area larger than this on a side, or than kMaxPictureArea pixels
// in all, is not made; the member is told with kPictureTooLargeText.
inline constexpr const char* kPictureTooLargeText = "담으려는 부분이 너무 커서 그림으로 담을 수 없습니다.";

// The mode of a running capture.
enum CaptureMode : int { kModeContent = 0, kModePicture = 1, kModeArea = 2 };

// Which element scrolls the page during an area drag.
enum ScrollerKind : int { kScrollBody = 0, kScrollRoot = 1, kScrollNone = 2 };

class CZuntCaptureWnd final : public fw::Wnd, public win::IBrowserPageEvents {
public:
    CZuntCaptureWnd();
    ~CZuntCaptureWnd() override;

    // The window, as a hidden child of the browser's window.
    bool Create(win::HWND browser_window);
    // Keeps the browser and listens to its page's navigation.
    void AdviseBrowser(win::IWebBrowser2* browser);

    void OnBeforeNavigate2(const std::string& url, bool top_level) override;
    void OnDocumentComplete(const std::string& url, bool top_level) override;

    // What tests look at.
    bool Capturing() const { return m_server != nullptr; }
    int Mode() const { return m_mode; }
    int PendingCode() const { return m_pendingCode; }
    const win::RECT& Highlight() const { return m_highlight; }
    std::vector<std::string> RegisteredFrameNames() const;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    // Window names in the order of their bytes.
    struct NameOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct FrameHop {
        win::HtmlElement element; // the FRAME or IFRAME element
        std::string frame;        // the engine's id of the document it shows
    };
    struct HitResult {
        win::HtmlElement element;
        std::optional<win::HtmlDocument> document;
    };

    // Dispatch.
    void OnCapture(win::WPARAM kind, win::LPARAM lparam);
    void OnMouseMove(win::WPARAM keys, win::POINT point);
    void OnLButtonDown(win::WPARAM keys, win::POINT point);
    void OnLButtonUp(win::WPARAM keys, win::POINT point);
    void OnLoginSuccess();

    // Capture modes.
    bool BeginCapture(int mode);
    bool EndCapture();
    bool HitTestElement(win::POINT screen, bool want_table, bool record, HitResult* hit);
    bool HitTestFrame(win::HtmlDocument* document, win::HtmlElement* element, win::POINT point, bool record);
    bool GetElementContentRect(const win::HtmlElement& element, win::RECT* rect, bool with_frame_offset);
    bool AddFrameOffset(const win::HtmlElement& element, win::POINT* point);
    std::optional<win::HtmlDocument> FrameDocument(const win::HtmlDocument& parent, const win::HtmlElement& frame_element);
    void MoveHighlight(win::POINT screen, bool want_table);
    void PickElement(win::POINT screen, bool want_table);
    void PressArea(win::POINT screen);
    void DragArea(win::POINT screen);
    void ReleaseArea();
    void DrawHighlight(win::HDC dc);
    void InvalidateServer(const win::RECT* rect);
    win::RECT ServerScreenRect() const;

    // Scrap building.
    void ScrapSelection();
    void ScrapPageAddress(bool blog);
    void ScrapPickedContent(const HitResult& hit);
    void ScrapPickedPicture(const HitResult& hit);
    void TakeOffOutline();
    bool FindTextSelection(win::HtmlDocument* document, win::HtmlSelection* selection);
    std::string TitleOr(const win::HtmlDocument& document);
    bool MakeContentPictures(const win::HtmlElement& element);
    std::optional<std::string> MakeElementPicture(const win::HtmlElement& element);
    win::HtmlElement FindScroller(const win::HtmlElement& element, bool vertical);
    bool ScrollerView(const win::HtmlElement& scroller, win::RECT* view, int* offset, bool vertical);
    win::HRESULT PictureThroughScrollers(const win::HtmlElement& element, const win::HtmlElement& v,
                                         const win::HtmlElement& h, win::WebPicture* picture);

    // One step of a clip under its deadline; a step that ran out ends the capture and tells the
    // member once the step is over (from the window's own loop, not inside a sender's call).
    void ClipStep(const std::function<void()>& step);
    bool ClipRanOut() const { return m_clipDeadline && m_clipDeadline->Passed(); }
    void Tell(const char* text);

    // Delivery.
    void DeliverScrap(int code, const std::string& text, bool address_only);
    void KeepPending(int code, const std::u16string& text);
    void ShowMiniSnabber(bool show);

    // The document windows subclassed by this thread's capture windows.
    static std::map<win::HWND, CZuntCaptureWnd*>& Subclassed();
    // The page behind the browser, while there is one.
    win::WebBrowser* Page() const;
    static win::LRESULT ServerProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    win::LRESULT OnServerMessage(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    void Unsubclass();

    win::ComPtr<win::IWebBrowser2> m_browser;
    win::ComPtr<win::IBrowserPage> m_page;
    int m_mode = kModeContent;
    int m_scrollerKind = kScrollNone;
    win::HWND m_server = nullptr;
    win::WNDPROC m_serverPrevious = nullptr;
    std::vector<FrameHop> m_frameList;
    std::map<std::string, std::string, NameOrder> m_frameRegistry; // window name -> frame id
    std::vector<CScrapItem> m_imageList;
    win::POINT m_frameOffset{};
    win::POINT m_anchor{};
    win::RECT m_highlight{};
    win::HPEN m_contentPen = nullptr;
    win::HPEN m_picturePen = nullptr;
    bool m_dragging = false;
    win::POINT m_tip{};
    int m_pendingCode = 0;
    std::u16string m_pendingText;
    win::POINT m_scroll{};
    win::web::CallDeadline* m_clipDeadline = nullptr; // the running step's
    const char* m_notice = nullptr;                  // what the member is to be told after the step
};

} // namespace zunt
