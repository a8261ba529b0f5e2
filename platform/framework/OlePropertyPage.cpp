/*
 * Implements a reference-counted COM property page that is also its own child window. The frame
 * calls GetPageInfo for the caption and pixel size and SetObjects to hand over the objects, which
 * also loads the page through DoDataExchange(false). Activate then creates the window, Apply
 * pushes values back through DoDataExchange(true), and Deactivate destroys the window. The count
 * starts at one and Release deletes the page at zero; the optional live counter spans the whole
 * lifetime.
 */
#include <platform/framework/OlePropertyPage.h>

#include <mutex>

namespace fw {

using namespace win;

namespace {

// The static text's margin from the page's edge, in dialog units.
constexpr int kTextMarginUnits = 7;

void register_window_class()
{
    static std::once_flag once;
    std::call_once(once, [] { Wnd::RegisterClass(OlePropertyPage::kWindowClass); });
}

} // namespace

OlePropertyPage::OlePropertyPage(std::u16string caption, SIZE dialog_units, std::string text, std::atomic<long>* live)
    : m_caption(std::move(caption)), m_dialog_units(dialog_units), m_text(std::move(text)), m_live(live)
{
    if (m_live)
        ++*m_live;
}

OlePropertyPage::~OlePropertyPage()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_live)
        --*m_live;
}

HRESULT OlePropertyPage::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IPropertyPageWindow)
        return *object = nullptr, E_NOINTERFACE;
    *object = static_cast<IPropertyPageWindow*>(this);
    AddRef();
    return S_OK;
}

ULONG OlePropertyPage::AddRef() { return ++m_references; }

ULONG OlePropertyPage::Release()
{
    // The decremented value is kept in a local because the members are gone after delete this.
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

SIZE OlePropertyPage::PixelSize() const
{
    // Integer arithmetic truncates: 200 by 100 dialog units gives 200*6/4 = 300 by 100*13/8 = 162
    // pixels.
    return {m_dialog_units.cx * kDialogBaseUnitX / 4, m_dialog_units.cy * kDialogBaseUnitY / 8};
}

HRESULT OlePropertyPage::GetPageInfo(BSTR* title, SIZE* size)
{
    if (!title || !size)
        return E_POINTER;
    *title = SysAllocStringLen(m_caption.data(), static_cast<UINT>(m_caption.size()));
    *size = PixelSize();
    return *title ? S_OK : E_OUTOFMEMORY;
}

HRESULT OlePropertyPage::SetObjects(ULONG count, IUnknown** objects)
{
    if (count && !objects)
        return E_POINTER;
    // The previous objects are dropped first, so count 0 leaves the page holding none.
    m_objects.clear();
    for (ULONG i = 0; i < count; ++i)
        m_objects.emplace_back(objects[i]);
    // The page reloads from the new set even when it is empty.
    DoDataExchange(false);
    return S_OK;
}

HRESULT OlePropertyPage::Activate(HWND parent, const RECT* rect)
{
    if (!rect || !IsWindow(parent))
        return E_INVALIDARG;
    // Unlike the control, a page already shown refuses a second activation.
    if (m_hWnd)
        return E_UNEXPECTED;
    register_window_class();
    BOOL created = CreateEx(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                            rect->right - rect->left, rect->bottom - rect->top, parent);
    return created ? S_OK : E_FAIL;
}

HRESULT OlePropertyPage::Deactivate()
{
    if (m_hWnd)
        DestroyWindow();
    return S_OK;
}

HRESULT OlePropertyPage::IsPageDirty() { return m_modified ? S_OK : S_FALSE; }

HRESULT OlePropertyPage::Apply()
{
    DoDataExchange(true);
    // The dirty flag is cleared after the values are pushed, whatever the exchange did.
    m_modified = FALSE;
    return S_OK;
}

void OlePropertyPage::DoDataExchange(bool) {}

void OlePropertyPage::paint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc) {
        RECT bounds{};
        GetClientRect(m_hWnd, &bounds);
        FillRect(dc, &bounds, GetSysColorBrush(COLOR_BTNFACE));
        RECT text = bounds;
        // A margin of 7 dialog units is 7*6/4 = 10 pixels across and 7*13/8 = 11 down.
        text.left += kTextMarginUnits * kDialogBaseUnitX / 4;
        text.top += kTextMarginUnits * kDialogBaseUnitY / 8;
        // A transparent background lets the text sit on the button-face fill without painting its
        // own box.
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, m_text.c_str(), static_cast<int>(m_text.size()), &text, DT_LEFT | DT_TOP | DT_WORDBREAK);
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT OlePropertyPage::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        paint();
        return 0;
    }
    return Wnd::WindowProc(message, wparam, lparam);
}

} // namespace fw
