#pragma once

// What the common-control tests share: pumping, waiting on a condition, a parent window that
// records its notifications, and 32-bit bitmaps to read pixels from.

#include <platform/user/Controls.h>
#include <platform/user/User.h>

#include <functional>
#include <string>
#include <vector>

namespace cctest {

void Pump();
// Pumps until the condition holds; false after a generous limit.
bool WaitFor(const std::function<bool()>& condition, int limit_ms = 10000);

struct Notice {
    win::UINT_PTR id;
    win::UINT code;
    bool operator==(const Notice&) const = default;
};

// A top-level window that records WM_NOTIFY codes and WM_COMMAND ids, and lets a test answer
// notifications.
class Parent {
public:
    Parent(int x, int y, int width, int height, win::LPCSTR title = "컨트롤");
    ~Parent();
    win::HWND hwnd() const { return m_hwnd; }

    std::vector<Notice> notices;         // WM_NOTIFY: idFrom and code
    std::vector<win::WPARAM> commands;   // WM_COMMAND: wParam
    std::vector<win::WPARAM> scrolls;    // WM_HSCROLL / WM_VSCROLL: wParam
    std::function<win::LRESULT(win::NMHDR*)> on_notify; // the answer to WM_NOTIFY, when set
    int Count(win::UINT code) const;

private:
    static win::LRESULT Proc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
    win::HWND m_hwnd = nullptr;
};

// A top-down 32-bit DIB section selected into a memory DC, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, win::COLORREF fill);
    ~Canvas();
    win::HDC dc() const { return m_dc; }
    win::HBITMAP bitmap() const { return m_bitmap; }
    // The pixel as 0xRRGGBB.
    std::uint32_t At(int x, int y) const { return m_bits[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF; }
    std::uint32_t* bits() { return m_bits; }
    // Lets go of the bitmap so that it can be handed to a call (an image list reads it).
    win::HBITMAP Release();

private:
    int m_width;
    win::HDC m_dc;
    win::HBITMAP m_bitmap;
    win::HGDIOBJ m_old;
    std::uint32_t* m_bits = nullptr;
};

// Writes the screen (or one window) into the build folder.
void SaveWindow(win::HWND hwnd, const std::string& name);

} // namespace cctest
