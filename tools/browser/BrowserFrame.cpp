/*
 * Implements the top-level browser window. Open creates a frame, which builds its navigation
 * buttons, address edit, band strip and page control, adds itself to a process-wide list, and then
 * loads helper objects and the bands the user keeps shown. Page events arrive through the
 * WebBrowser callbacks and go on to the BrowserObject. Keys and right clicks go through the static
 * PreTranslate, which finds the owning frame by walking up the parents. On WM_DESTROY the
 * extensions are released, and PostNcDestroy deletes the frame and quits the message loop when it
 * was the last one.
 */
#include "BrowserFrame.h"

#include "BrowserExtensions.h"

#include <platform/com/Com.h>
#include <platform/user/Controls.h>
#include <platform/user/Menu.h>

#include <algorithm>
#include <utility>

using namespace win;

namespace browser {

namespace {

constexpr const char* kFrameClass = "IEFrame";
constexpr const char* kStripClass = "ZuntBrowserBandSite";
constexpr int kNavRowHeight = 30;
constexpr int kNavButtonWidth = 56;
constexpr int kGap = 3;
constexpr int kFrameX = 40, kFrameY = 30, kFrameWidth = 1040, kFrameHeight = 800;
// Shared by every frame opened later; SetPlacement changes it for the next Create, not for frames
// already open.
RECT g_placement{kFrameX, kFrameY, kFrameX + kFrameWidth, kFrameY + kFrameHeight};

enum Command : int {
    kBack = 101,
    kForward,
    kReload,
    kAddress,
    kNewWindow,
    // Entry i of MenuExtEntries gets command 200 + i; OnCommand maps the id back by index into a
    // list it reads again.
    kMenuEntryFirst = 200, // context-menu entries, in MenuExt order
};

// The message id handed to each MenuRun; when the frame receives it, every run that reports
// Finished is dropped.
constexpr UINT kMenuRunFinished = WM_APP + 41;

std::vector<BrowserFrame*>& AllFrames()
{
    static std::vector<BrowserFrame*> frames;
    return frames;
}

bool g_quit_with_last = true;

// Walks from hwnd up through its parents, so a button, the edit, a band's window inside the strip
// or the page all lead to their frame; returns nullptr for a window that belongs to no frame.
BrowserFrame* FrameOf(HWND hwnd)
{
    for (HWND h = hwnd; h; h = GetParent(h))
        for (BrowserFrame* frame : AllFrames())
            if (frame->m_hWnd == h)
                return frame;
    return nullptr;
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int id)
{
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

} // namespace

const std::vector<BrowserFrame*>& BrowserFrame::Frames() { return AllFrames(); }
void BrowserFrame::QuitWithLastFrame(bool quit) { g_quit_with_last = quit; }
void BrowserFrame::SetPlacement(const RECT& rect) { g_placement = rect; }

BrowserFrame* BrowserFrame::Open(const std::string& url)
{
    auto* frame = new BrowserFrame;
    // Deleting a frame runs the destructor, which releases its extensions and takes it off the
    // frame list.
    if (!frame->Create()) {
        delete frame;
        return nullptr;
    }
    if (!url.empty())
        frame->Navigate(url);
    return frame;
}

bool BrowserFrame::Create()
{
    // Both classes are registered once per process, on the first Create; a failed registration
    // stays failed, so every later Create returns false too.
    static const ATOM frame_class = RegisterClass(kFrameClass, 0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    static const ATOM strip_class = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = kStripClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        return win::RegisterClass(&wc);
    }();
    if (!frame_class || !strip_class)
        return false;
    if (!CreateEx(0, kFrameClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, g_placement.left, g_placement.top,
                  g_placement.right - g_placement.left, g_placement.bottom - g_placement.top, nullptr))
        return false;
    // The frame is listed as soon as its window exists, before its children are made.
    AllFrames().push_back(this);
    back_ = Child(m_hWnd, "BUTTON", "뒤로", BS_PUSHBUTTON, kBack);
    forward_ = Child(m_hWnd, "BUTTON", "앞으로", BS_PUSHBUTTON, kForward);
    reload_ = Child(m_hWnd, "BUTTON", "새로 고침", BS_PUSHBUTTON, kReload);
    address_ = CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAddress)), nullptr, nullptr);
    strip_ = Child(m_hWnd, kStripClass, "", WS_CLIPCHILDREN, 0);
    RECT page_rect{0, 0, 10, 10};
    // The page starts at a placeholder size; Layout below gives every child its real place.
    page_ = WebBrowser::Create(m_hWnd, page_rect, this);
    if (!page_)
        return false;
    // browser_ and bands_ start with one reference each, which ReleaseExtensions gives up.
    browser_ = new BrowserObject(this);
    bands_ = new BandSite(this, strip_);
    Layout();
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    // Helpers and bands are loaded after the window is shown; LoadShownBands lays the window out
    // again once the strip's height is known.
    LoadHelperObjects();
    LoadShownBands();
    return true;
}

BrowserFrame::~BrowserFrame()
{
    ReleaseExtensions();
    auto& frames = AllFrames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
}

// The destructor removes the frame from AllFrames before the check runs, so closing the last frame
// posts the quit message unless QuitWithLastFrame(false) was called.
void BrowserFrame::PostNcDestroy()
{
    delete this;
    if (g_quit_with_last && AllFrames().empty())
        PostQuitMessage(0);
}

void BrowserFrame::LoadHelperObjects()
{
    for (const CLSID& clsid : RegisteredHelperObjects()) {
        ComPtr<IObjectWithSite> helper;
        if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite, helper.PutVoid()) != S_OK)
            continue;
        if (helper->SetSite(static_cast<IWebBrowser2*>(browser_)) == S_OK)
            helpers_.push_back(helper);
    }
}

void BrowserFrame::LoadShownBands()
{
    for (const CLSID& clsid : RegisteredBands())
        if (BandShown(clsid))
            bands_->ShowBand(clsid);
    Layout();
}

void BrowserFrame::ReleaseExtensions()
{
    // The page goes first: its objects and the helpers may hold the browser. Entry pages read
    // the page, so they go before it.
    menu_runs_.clear();
    for (auto& helper : helpers_)
        helper->SetSite(nullptr);
    helpers_.clear();
    if (bands_) {
        bands_->CloseAll();
        bands_->Release();
        bands_ = nullptr;
    }
    if (browser_) {
        browser_->Detach();
        browser_->Release();
        browser_ = nullptr;
    }
    page_.reset();
    // Lets COM unload in-process servers whose objects were all released above.
    CoFreeUnusedLibraries();
}

// A band that cannot be created returns E_FAIL and the choice is not recorded; otherwise the
// choice is stored per user and the layout redone, so the strip's height follows.
HRESULT BrowserFrame::ShowBand(const CLSID& clsid, bool show)
{
    if (show && !bands_->ShowBand(clsid))
        return E_FAIL;
    if (!show)
        bands_->HideBand(clsid);
    SetBandShown(clsid, show);
    Layout();
    return S_OK;
}

HRESULT BrowserFrame::Navigate(const std::string& url, const std::string& post, const std::string& headers)
{
    // The address edit shows the requested URL at once; NavigateComplete2 later replaces it with
    // the URL actually reached.
    SetWindowText(address_, url.c_str());
    return page_ ? page_->Navigate2(url, post, headers) : E_FAIL;
}

void BrowserFrame::Layout()
{
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left;
    int x = kGap;
    for (HWND button : {back_, forward_, reload_}) {
        MoveWindow(button, x, kGap, kNavButtonWidth, kNavRowHeight - 2 * kGap, TRUE);
        x += kNavButtonWidth + kGap;
    }
    // The edit takes what is left after the three buttons; with width 1024 the buttons end at x =
    // 3 + 3*59 = 180, so the edit is 1024 - 180 - 3 = 841 wide, and never under 10.
    MoveWindow(address_, x, kGap, std::max(10, width - x - kGap), kNavRowHeight - 2 * kGap, TRUE);
    const int strip_height = bands_ ? bands_->Layout(width) : 0;
    // The strip sits under the 30-pixel navigation row and the page fills the rest; with no bands
    // the strip is 0 high and the page starts at 30.
    MoveWindow(strip_, 0, kNavRowHeight, width, strip_height, TRUE);
    const int top = kNavRowHeight + strip_height;
    if (page_)
        MoveWindow(page_->Window(), 0, top, width, std::max(0, static_cast<int>(client.bottom) - top), TRUE);
}

void BrowserFrame::BeforeNavigate2(WebBrowser*, const std::string& url, bool top_level, bool*)
{
    if (browser_)
        browser_->FireBeforeNavigate2(url, top_level);
}

void BrowserFrame::NavigateComplete2(WebBrowser*, const std::string& url, bool top_level)
{
    // The edit is left alone while it has the focus, so a navigation that finishes does not
    // overwrite what the user is typing.
    if (top_level && GetFocus() != address_)
        SetWindowText(address_, url.c_str());
}

void BrowserFrame::DocumentComplete(WebBrowser* page, const std::string& url, bool top_level)
{
    if (browser_)
        browser_->FireDocumentComplete(url, top_level);
    if (!top_level)
        return;
    const std::string title = page->LocationName();
    // The window title is the page's name, or its URL when the name is empty; frames inside the
    // page do not change it.
    SetWindowText(m_hWnd, (title.empty() ? url : title).c_str());
}

// The close is posted, not done here, so the page's event handler returns before the frame is
// destroyed.
void BrowserFrame::WindowClosing(WebBrowser*) { PostMessage(m_hWnd, WM_CLOSE, 0, 0); }

// The page may retitle itself long after it has loaded (the editor's page counts its pictures).
void BrowserFrame::TitleChange(WebBrowser*, const std::string& title)
{
    if (!title.empty())
        SetWindowText(m_hWnd, title.c_str());
}

LRESULT BrowserFrame::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return 0;
    case WM_DESTROY:
        // Extensions are released while the child windows still exist; the frame object itself is
        // deleted later, in PostNcDestroy.
        ReleaseExtensions();
        return 0;
    case kMenuRunFinished:
        menu_runs_.erase(std::remove_if(menu_runs_.begin(), menu_runs_.end(), [](const auto& run) { return run->Finished(); }),
                         menu_runs_.end());
        return 0;
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}

void BrowserFrame::OnCommand(int id)
{
    if (!page_)
        return;
    switch (id) {
    case kBack: page_->GoBack(); break;
    case kForward: page_->GoForward(); break;
    case kReload: page_->Refresh(); break;
    // Opens a second frame on the current page's URL.
    case kNewWindow: Open(page_->LocationURL()); break;
    default:
        if (id >= kMenuEntryFirst) {
            const auto entries = MenuExtEntries();
            // Ids past the end of the current entry list do nothing.
            if (static_cast<size_t>(id - kMenuEntryFirst) < entries.size())
                RunMenuEntry(entries[id - kMenuEntryFirst].address);
        }
        break;
    }
}

// Static and called for every message of the loop: a right-button release on a frame's page opens
// that frame's context menu and is consumed, key messages go to OnKey, and the rest pass through.
bool BrowserFrame::PreTranslate(MSG* msg)
{
    BrowserFrame* frame = FrameOf(msg->hwnd);
    if (!frame)
        return false;
    if (msg->message == WM_RBUTTONUP && frame->page_ && msg->hwnd == frame->page_->Window()) {
        // The coordinates are signed 16-bit halves of lParam, read through SHORT so that points
        // left of or above the window stay negative.
        POINT point{static_cast<SHORT>(LOWORD(msg->lParam)), static_cast<SHORT>(HIWORD(msg->lParam))};
        ClientToScreen(msg->hwnd, &point);
        frame->ShowContextMenu(point);
        return true;
    }
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR)
        return frame->OnKey(msg);
    return false;
}

bool BrowserFrame::OnKey(MSG* msg)
{
    // A band with the focus sees keys first, before Enter in the address edit or Ctrl+N.
    if (bands_ && bands_->TranslateAccelerator(msg))
        return true;
    if (msg->message != WM_KEYDOWN)
        return false;
    if (msg->hwnd == address_ && msg->wParam == VK_RETURN) {
        char url[2048];
        GetWindowText(address_, url, sizeof url);
        Navigate(url);
        SetFocus(page_->Window());
        return true;
    }
    // The high bit of GetKeyState is set when Control was down at the time of this message.
    if (msg->wParam == 'N' && (GetKeyState(VK_CONTROL) & 0x8000)) {
        OnCommand(kNewWindow);
        return true;
    }
    return false;
}

void BrowserFrame::ShowContextMenu(POINT screen)
{
    // The click point is kept in page coordinates; RunMenuEntry hands it to the MenuRun of the
    // chosen entry.
    menu_point_ = screen;
    ScreenToClient(page_->Window(), &menu_point_);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kBack, "뒤로");
    AppendMenu(menu, MF_STRING, kForward, "앞으로");
    AppendMenu(menu, MF_STRING, kReload, "새로 고침");
    // Each entry shows in the kinds of menu its Contexts names: on a picture, a link, a selection...
    const DWORD context = MenuContextAt(page_.get(), menu_point_);
    const auto entries = MenuExtEntries();
    bool separated = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].ShowsIn(context))
            continue;
        // std::exchange returns the old value, so the separator goes in once, before the first
        // entry shown, and not at all when no entry fits.
        if (!std::exchange(separated, true))
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, kMenuEntryFirst + i, entries[i].text.c_str());
    }
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, or 0 when the menu is
    // dismissed, so the choice runs through OnCommand here.
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    if (chosen)
        OnCommand(static_cast<int>(chosen));
}

void BrowserFrame::RunMenuEntry(const std::string& address)
{
    // A run that fails to start is destroyed at once; a started run stays in menu_runs_ until the
    // finished message or ReleaseExtensions drops it.
    auto run = std::make_unique<MenuRun>(m_hWnd, kMenuRunFinished, page_.get(), menu_point_);
    if (run->Start(address))
        menu_runs_.push_back(std::move(run));
}

} // namespace browser
