/*
 * Drives windows through Wnd objects. A process-wide, mutex-guarded table maps each attached
 * handle to its object, and StaticWndProc looks the object up for every message and calls its
 * virtual WindowProc. CreateEx names the object in a thread-local pointer, so the window's first
 * message can attach it before the table knows the handle. SubclassWindow instead puts
 * StaticWndProc over an existing procedure, which Default then calls. WM_NCDESTROY detaches the
 * handle, runs PostNcDestroy and, for the App's main window, posts the quit.
 */
#include <platform/framework/Wnd.h>

#include <platform/framework/App.h>
#include <platform/framework/Menu.h>

#include <map>
#include <mutex>

namespace fw {

using namespace win;

namespace {

std::mutex g_lock;
std::map<HWND, Wnd*> g_objects;
// The object whose window CreateEx is making on this thread: it takes the window's first message.
thread_local Wnd* t_creating = nullptr;

} // namespace

// Detach comes first, so the messages the destroy sends find no object and go to DefWindowProc.
Wnd::~Wnd()
{
    if (m_hWnd) {
        HWND hwnd = m_hWnd;
        Detach();
        win::DestroyWindow(hwnd);
    }
}

ATOM Wnd::RegisterClass(const char* name, UINT style, HCURSOR cursor, HBRUSH background, HICON icon)
{
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = StaticWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    return win::RegisterClass(&wc);
}

Wnd* Wnd::FromHandle(HWND hwnd)
{
    std::lock_guard guard(g_lock);
    auto it = g_objects.find(hwnd);
    return it == g_objects.end() ? nullptr : it->second;
}

void Wnd::Attach(HWND hwnd)
{
    m_hWnd = hwnd;
    std::lock_guard guard(g_lock);
    g_objects[hwnd] = this;
}

void Wnd::Detach()
{
    std::lock_guard guard(g_lock);
    g_objects.erase(m_hWnd);
    m_hWnd = nullptr;
}

LRESULT Wnd::StaticWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    Wnd* self = FromHandle(hwnd);
    // Only a window that CreateEx is making on this same thread is claimed, and the pointer is
    // cleared at once so that a later unknown window cannot take the object.
    if (!self && t_creating) {
        self = t_creating;
        t_creating = nullptr;
        self->Attach(hwnd);
    }
    if (!self)
        return DefWindowProc(hwnd, message, wparam, lparam);
    LRESULT result = self->WindowProc(message, wparam, lparam);
    // WM_NCDESTROY is the last message: the handle is detached only after WindowProc has seen it,
    // and nothing touches self after PostNcDestroy.
    if (message == WM_NCDESTROY) {
        // The program ends with its main window, however the window went (closed by another
        // process, say): a program left without it has nothing a member could quit it by.
        if (App* app = App::Current(); app && app->m_pMainWnd == self) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        self->Detach();
        self->PostNcDestroy();
    }
    return result;
}

BOOL Wnd::CreateEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, void* param)
{
    // Cleared afterwards too: if CreateWindowEx fails before any message reaches StaticWndProc,
    // the pointer would otherwise stay set. An OnCreate answer of -1 makes creation fail, so this
    // returns FALSE.
    t_creating = this;
    HWND hwnd = CreateWindowEx(ex_style, class_name, title, style, x, y, width, height, parent, menu, nullptr, param);
    t_creating = nullptr;
    return hwnd != nullptr;
}

BOOL Wnd::DestroyWindow() { return m_hWnd ? win::DestroyWindow(m_hWnd) : FALSE; }

BOOL Wnd::SubclassWindow(HWND hwnd)
{
    // Refused when this object already has a window, when the handle is no window, or when another
    // object drives it.
    if (m_hWnd || !IsWindow(hwnd) || FromHandle(hwnd))
        return FALSE;
    Attach(hwnd);
    m_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticWndProc)));
    return TRUE;
}

HWND Wnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (!hwnd || !m_previous)
        return nullptr;
    // The old procedure goes back before the detach, so no message meets StaticWndProc without an
    // object and skips that procedure.
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    m_previous = nullptr;
    Detach();
    return hwnd;
}

LRESULT Wnd::Default(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_previous)
        return CallWindowProc(m_previous, m_hWnd, message, wparam, lparam);
    return DefWindowProc(m_hWnd, message, wparam, lparam);
}

LRESULT Wnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        // Any OnCreate answer other than -1 becomes 0, letting creation go on.
        return OnCreate(reinterpret_cast<CREATESTRUCT*>(lparam)) == -1 ? -1 : 0;
    case WM_DESTROY:
        OnDestroy();
        return Default(message, wparam, lparam);
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_TIMER:
        OnTimer(wparam);
        return 0;
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<HWND>(wparam), reinterpret_cast<COPYDATASTRUCT*>(lparam));
    case WM_MEASUREITEM:
        // A menu's owner-drawn items belong to the Menu object that holds them.
        if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam); item && item->CtlType == ODT_MENU) {
            // A MEASUREITEMSTRUCT carries no menu handle, so the Menu is found by the item's ID.
            if (Menu* menu = Menu::HoldingItem(item->itemID)) {
                menu->MeasureItem(item);
                return TRUE;
            }
        }
        return Default(message, wparam, lparam);
    case WM_DRAWITEM:
        if (auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam); item && item->CtlType == ODT_MENU) {
            // For a menu item, hwndItem carries the HMENU.
            if (Menu* menu = Menu::FromHandle(reinterpret_cast<HMENU>(item->hwndItem))) {
                menu->DrawItem(item);
                return TRUE;
            }
        }
        return Default(message, wparam, lparam);
    default:
        return Default(message, wparam, lparam);
    }
}

} // namespace fw
