/*
 * Shared helpers for the common control tests. Pump and WaitFor run this thread's message queue,
 * and Parent is a top-level window that records the notifications, commands and scroll messages
 * its children send. Canvas is a top-down 32-bit surface for drawing image strips, and SaveWindow
 * writes a capture as a PNG in the picture folder. Parent keeps its own pointer in GWL_USERDATA
 * from WM_NCCREATE on and clears it before destroying the window, so the messages of its
 * destruction are not recorded.
 */
#include "CommonControlSupport.h"
#include <tests/support/PictureFolder.h>

#include <platform/base/Tick.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <algorithm>

using namespace win;

// Every program of these tests runs in a desktop session of its own.
[[maybe_unused]] static const std::string& g_root = testsupport::SessionRoot();

namespace cctest {

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The condition is checked after each pump and each wait of at most 10 ms; false comes once the
// deadline has passed with the condition still false.
bool WaitFor(const std::function<bool()>& condition, int limit_ms)
{
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit_ms);
    Pump();
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    return true;
}

namespace {

constexpr const char* kParentClass = "CommonControlTestParent";

} // namespace

Parent::Parent(int x, int y, int width, int height, LPCSTR title)
{
    // The class is registered once, on the first Parent built.
    static ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kParentClass;
        return RegisterClass(&wc);
    }();
    (void)atom;
    InitCommonControls();
    // this goes in as the creation parameter, which Proc stores at WM_NCCREATE.
    m_hwnd = CreateWindowEx(0, kParentClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, x, y, width,
                            height, nullptr, nullptr, nullptr, this);
    // The window is created without WS_VISIBLE; this shows it and raises it to the top.
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Pump();
}

Parent::~Parent()
{
    if (IsWindow(m_hwnd)) {
        // Cleared first, so the messages sent during DestroyWindow fall through to DefWindowProc.
        SetWindowLongPtr(m_hwnd, GWL_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    Pump();
}

int Parent::Count(UINT code) const
{
    return static_cast<int>(std::count_if(notices.begin(), notices.end(), [&](const Notice& n) { return n.code == code; }));
}

LRESULT Parent::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, GWL_USERDATA,
                         reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lparam)->lpCreateParams));
    // Messages that come before WM_NCCREATE find no pointer and get only default handling.
    auto* self = reinterpret_cast<Parent*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    if (self) {
        switch (message) {
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            self->notices.push_back({header->idFrom, header->code});
            return self->on_notify ? self->on_notify(header) : 0;
        }
        case WM_COMMAND:
            self->commands.push_back(wparam);
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            self->scrolls.push_back(wparam);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

Canvas::Canvas(int width, int height, COLORREF fill) : m_width(width)
{
    BITMAPINFO info{};
    // The negative height makes the rows top-down at 32 bits per pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* raw = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    m_bits = static_cast<std::uint32_t*>(raw);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    RECT r{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(m_dc, &r, brush);
    DeleteObject(brush);
}

// Deselects the bitmap so it can be selected elsewhere; the canvas still owns it and deletes it in
// its destructor.
HBITMAP Canvas::Release()
{
    if (m_old) {
        SelectObject(m_dc, m_old);
        m_old = nullptr;
    }
    return m_bitmap;
}

Canvas::~Canvas()
{
    Release();
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

void SaveWindow(HWND hwnd, const std::string& name)
{
    desktop::Image image;
    // A null window means the whole screen.
    if (hwnd)
        desktop::CaptureWindow(hwnd, &image);
    else
        image = desktop::CaptureScreen();
    std::string error;
    WritePng(testsupport::PictureFolder() + "/" + name, image, &error);
}

} // namespace cctest
