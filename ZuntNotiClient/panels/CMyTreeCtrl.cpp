/*
 * Creates the tree view through the window layer, subclasses it and gives it its look: a
 * background in the colour key, a fixed item height and an image list built once from the PNG
 * resources in kImagePngs. Plain paints go through OnPaint, which lets the control draw into a
 * memory section filled with the key and then blits that section with the key left out. Erasing is
 * handed to the parent. Mouse presses pass through OnButtonDown before the control sees them.
 * Scrolling runs with redraw off and ends with one invalidate.
 */
#include "CMyTreeCtrl.h"

#include "PanelDrawing.h"

#include <platform/gdi/Gdi.h>

using namespace win;

CMyTreeCtrl::~CMyTreeCtrl()
{
    // The window is destroyed before the image list that SetUpLook gave it is freed.
    if (m_hWnd)
        DestroyWindow();
    TreeImages_Destroy(m_images);
}

BOOL CMyTreeCtrl::CreateTree(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    // The common controls are set up before the WC_TREEVIEW class is used.
    InitCommonControls();
    HWND hwnd = CreateWindowEx(0, WC_TREEVIEW, "", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                               nullptr, nullptr);
    // A failed create or subclass returns FALSE, and the look is then never set up.
    if (!hwnd || !SubclassWindow(hwnd))
        return FALSE;
    SetUpLook();
    return TRUE;
}

void CMyTreeCtrl::SetUpLook()
{
    // The background is the key colour, so OnPaint's transparent blit drops every unpainted pixel.
    SendMessage(m_hWnd, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(kColourKey));
    SendMessage(m_hWnd, TVM_SETITEMHEIGHT, kItemHeight, 0);
    // The list is built only on the first call; later calls reuse it.
    if (!m_images) {
        m_images = TreeImages_Create(kImageWidth, kImageHeight);
        for (UINT png : kImagePngs) {
            panels::Picture picture = panels::LoadPicture(png);
            // Hard edges over the key: each pixel becomes opaque or clear, and edge pixels are
            // mixed with white.
            HBITMAP section = panels::PictureSection(picture.get(), true, kColourKey);
            if (!section || TreeImages_Add(m_images, section) < 0) {
                // A missing picture keeps its slot, so that the later images keep their numbers.
                HBITMAP blank = CreateBitmap(kImageWidth, kImageHeight, 1, 32, nullptr);
                TreeImages_Add(m_images, blank);
                DeleteObject(blank);
            }
            // The section is deleted after the add, whether or not the add succeeded.
            if (section)
                DeleteObject(section);
        }
    }
    SendMessage(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));
    RECT r;
    GetWindowRect(m_hWnd, &r);
    // Narrows the tree by kWidthTrim and keeps its place and height: a 200-pixel rect gives a
    // 193-pixel tree.
    SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left - kWidthTrim, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMyTreeCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        // A paint that brings its own device context in wparam gets the control's default
        // handling; only a plain WM_PAINT goes through the keyed section.
        if (wparam)
            break;
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        panels::EraseThroughParent(m_hWnd, reinterpret_cast<HDC>(wparam));
        // Returns 1 so the control does not erase over what the parent painted.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(message, wparam, lparam);
        return 0;
    case WM_VSCROLL: {
        // With redraw off, the control's own scroll drawing never reaches the screen; one
        // invalidate afterwards repaints it all through OnPaint, without erasing.
        SendMessage(m_hWnd, WM_SETREDRAW, FALSE, 0);
        LRESULT result = Default(message, wparam, lparam);
        SendMessage(m_hWnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return result;
    }
    default:
        break;
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}

// The tree draws into a section filled with the key; the blit leaves the key out.
void CMyTreeCtrl::OnPaint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(m_hWnd, &client);
    // A zero-sized client area skips the section; BeginPaint and EndPaint still validate the
    // region.
    if (client.right > 0 && client.bottom > 0) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = client.right;
        // A negative height makes the section top-down, with rows in screen order.
        bi.bmiHeader.biHeight = -client.bottom;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(memory, section);
        HBRUSH key = CreateSolidBrush(kColourKey);
        FillRect(memory, &client, key);
        DeleteObject(key);
        // The control draws itself into the memory context over the key fill.
        Default(WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
        // Every pixel exactly equal to kColourKey is left out, so the parent's background painted
        // on erase shows there.
        TransparentBlt(hdc, 0, 0, client.right, client.bottom, memory, 0, 0, client.right, client.bottom, kColourKey);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(section);
    }
    EndPaint(m_hWnd, &paint);
}

// A press on an item selects it; a press beside the items clears the selection, and with no
// selection to clear it is swallowed, so the tree never starts a drag or a click from nothing.
void CMyTreeCtrl::OnButtonDown(UINT message, WPARAM wparam, LPARAM lparam)
{
    TVHITTESTINFO hit{{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, 0, nullptr};
    SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // Only a hit on the icon, the label or the state icon counts; a press in the indent or right
    // of the label falls to the other branches.
    if (hit.hItem && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
        // The item becomes the caret, and its selected bit is also set explicitly.
        SendMessage(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hit.hItem));
        TVITEM item{};
        item.mask = TVIF_STATE;
        item.hItem = hit.hItem;
        item.state = item.stateMask = TVIS_SELECTED;
        SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    } else if (auto selected = reinterpret_cast<HTREEITEM>(SendMessage(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0))) {
        // The caret item stays, but its selected bit is cleared: state is 0 under the
        // TVIS_SELECTED mask.
        TVITEM item{};
        item.mask = TVIF_STATE;
        item.hItem = selected;
        item.stateMask = TVIS_SELECTED;
        SendMessage(m_hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    } else {
        // Nothing hit and nothing selected: the press never reaches the control.
        return;
    }
    // Focus is taken first, then the control handles the press as usual.
    SetFocus(m_hWnd);
    Default(message, wparam, lparam);
}
