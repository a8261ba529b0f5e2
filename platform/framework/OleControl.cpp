/*
 * Binds a COM control to a child window. InPlaceActivate creates the window, or reparents and
 * moves an existing one; SetObjectRects moves it and InPlaceDeactivate destroys it. Persistence
 * runs DoPropExchange through a PropExchange in the load, save or reset direction, with InitNew,
 * Load and Save managing the modified flag. While a window exists, m_extent follows WM_SIZE, so
 * the saved _ExtentX and _ExtentY are the size the container last gave.
 */
#include <platform/framework/OleControl.h>

#include <mutex>

namespace fw {

using namespace win;

namespace {

inline constexpr char16_t kExtentX[] = u"_ExtentX";
inline constexpr char16_t kExtentY[] = u"_ExtentY";

void register_window_class()
{
    // call_once registers the class a single time even when controls on several threads activate
    // at once, and only before the first CreateEx.
    static std::once_flag once;
    std::call_once(once, [] { Wnd::RegisterClass(OleControl::kWindowClass); });
}

} // namespace

OleControl::OleControl(const CLSID& clsid) : m_clsid(clsid) {}

// A derived control deactivates in its own destructor, while its handlers still exist; this
// one only catches a control that did not.
OleControl::~OleControl()
{
    if (m_hWnd)
        DestroyWindow();
}

HRESULT OleControl::QueryBaseInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    IUnknown* found = nullptr;
    // Only these two interfaces are answered here; *object is set to null on failure, as COM
    // requires.
    if (iid == IID_IInPlaceControl)
        found = static_cast<IInPlaceControl*>(this);
    else if (iid == IID_IPersistPropertyBag)
        found = static_cast<IPersistPropertyBag*>(this);
    *object = found;
    if (!found)
        return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

HRESULT OleControl::SetContainerPage(const char* url)
{
    if (!url)
        return E_POINTER;
    OnContainerPage(url);
    return S_OK;
}

void OleControl::OnContainerPage(const std::string&) {}

HRESULT OleControl::InPlaceActivate(HWND parent, const RECT* position)
{
    if (!position || !IsWindow(parent))
        return E_INVALIDARG;
    // A second activation keeps the window: it is moved to the new parent if the container changed
    // it, then only repositioned.
    if (m_hWnd) {
        if (GetParent(m_hWnd) != parent)
            SetParent(m_hWnd, parent);
        return SetObjectRects(position);
    }
    register_window_class();
    // The rectangle becomes origin and size, e.g. {10, 20, 110, 70} gives a 100 by 50 window at
    // (10, 20).
    BOOL created = CreateEx(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, position->left, position->top,
                            position->right - position->left, position->bottom - position->top, parent);
    return created ? S_OK : E_FAIL;
}

HRESULT OleControl::SetObjectRects(const RECT* position)
{
    if (!position)
        return E_POINTER;
    if (!m_hWnd)
        return E_UNEXPECTED;
    MoveWindow(m_hWnd, position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
    return S_OK;
}

HRESULT OleControl::InPlaceDeactivate()
{
    if (m_hWnd)
        DestroyWindow();
    return S_OK;
}

HRESULT OleControl::GetWindow(HWND* hwnd)
{
    if (!hwnd)
        return E_POINTER;
    *hwnd = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

HRESULT OleControl::IsDirty() { return m_modified ? S_OK : S_FALSE; }

HRESULT OleControl::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT OleControl::InitNew()
{
    OnResetState();
    m_modified = FALSE;
    return S_OK;
}

HRESULT OleControl::Load(IPropertyBag* bag, IUnknown*)
{
    if (!bag)
        return E_POINTER;
    PropExchange px(PropExchange::Direction::Load, bag);
    DoPropExchange(px);
    // The flag is cleared even when the exchange failed; properties not read have already taken
    // their defaults.
    m_modified = FALSE;
    InvalidateControl();
    return px.Succeeded() ? S_OK : E_FAIL;
}

HRESULT OleControl::Save(IPropertyBag* bag, BOOL clear_dirty, BOOL)
{
    if (!bag)
        return E_POINTER;
    PropExchange px(PropExchange::Direction::Save, bag);
    DoPropExchange(px);
    // A failed save leaves the modified flag as it was, so the control stays dirty.
    if (!px.Succeeded())
        return E_FAIL;
    if (clear_dirty)
        m_modified = FALSE;
    return S_OK;
}

void OleControl::InvalidateControl(const RECT* rect)
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, rect, FALSE);
}

void OleControl::SetInitialSize(int cx, int cy)
{
    // Setting both keeps a control without a window at its initial size until it is loaded or
    // resized.
    m_initial_extent = {cx, cy};
    m_extent = m_initial_extent;
}

void OleControl::OnDraw(HDC, const RECT&, const RECT&) {}

// A control on a page has the size its container gave it; only one without a window goes back
// to its initial size.
void OleControl::DoPropExchange(PropExchange& px)
{
    // The locals start at the current extent, so a Save writes the size as it stands.
    LONG cx = m_extent.cx, cy = m_extent.cy;
    const SIZE defaults = m_hWnd ? m_extent : m_initial_extent;
    px.ExchangeProp(kExtentX, cx, defaults.cx);
    px.ExchangeProp(kExtentY, cy, defaults.cy);
    m_extent = {cx, cy};
}

void OleControl::OnResetState()
{
    PropExchange px(PropExchange::Direction::Reset, nullptr);
    DoPropExchange(px);
    InvalidateControl();
}

void OleControl::paint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    // EndPaint is still called when BeginPaint gave no DC, pairing the two calls.
    if (dc) {
        RECT bounds{};
        GetClientRect(m_hWnd, &bounds);
        OnDraw(dc, bounds, ps.rcPaint);
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT OleControl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_SIZE:
        // The low word is the new client width and the high word the height, in pixels; the extent
        // tracks container resizes before default handling.
        m_extent = {LOWORD(lparam), HIWORD(lparam)};
        return Default(message, wparam, lparam);
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}

} // namespace fw
