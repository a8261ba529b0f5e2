#pragma once

// The ActiveX control base: a COM object that is also the window it shows in its container's
// window. A control derives from it (and from its own dispatch interface), answers
// IInPlaceControl and IPersistPropertyBag through QueryBaseInterface, draws in OnDraw, and
// writes its property map once in DoPropExchange.
//
// Siting is kept as small as a page's controls need: the container gives a window of its own
// as the parent and the rectangle the control takes in it (IInPlaceControl), and the control's
// window is a child of that window on the container's thread. There is no client site, no
// verbs and no in-place menus or toolbars.
//
// Persistence is a property bag (name to VARIANT), the form a page's OBJECT tag keeps: "_Version"
// and the stock state ("_ExtentX", "_ExtentY", the control's size in pixels) and whatever the
// control's map adds.

#include <platform/framework/PropExchange.h>
#include <platform/framework/Wnd.h>

#include <string>

namespace fw {

// Our own interface for the part of in-place activation a page's control needs.
// {8C7B6A2E-3F14-4D0B-9E55-1A6C2F4B7D31}
inline constexpr win::IID IID_IInPlaceControl = {
    0x8C7B6A2E, 0x3F14, 0x4D0B, {0x9E, 0x55, 0x1A, 0x6C, 0x2F, 0x4B, 0x7D, 0x31}};
// {37D84F60-42CB-11CE-8135-00AA004BB851}
inline constexpr win::IID IID_IPersistPropertyBag = {
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

class IInPlaceControl : public win::IUnknown {
public:
    // Shows the control as a child of parent at position (parent coordinates), creating its
    // window the first time; E_FAIL when the window could not be created.
    virtual win::HRESULT InPlaceActivate(win::HWND parent, const win::RECT* position) = 0;
    virtual win::HRESULT SetObjectRects(const win::RECT* position) = 0;
    // Destroys the control's window; the control lives on without one.
    virtual win::HRESULT InPlaceDeactivate() = 0;
    // E_FAIL while the control has no window.
    virtual win::HRESULT GetWindow(win::HWND* hwnd) = 0;
    // S_OK when a property changed since the last load or save that cleared the flag, else S_FALSE.
    virtual win::HRESULT IsDirty() = 0;
    // The address of the page the control sits in, which a control serving only some sites checks.
    virtual win::HRESULT SetContainerPage(const char* url) = 0;

protected:
    ~IInPlaceControl() = default;
};

class IPersistPropertyBag : public win::IUnknown {
public:
    virtual win::HRESULT GetClassID(win::CLSID* clsid) = 0;
    // A fresh control: every property at its default.
    virtual win::HRESULT InitNew() = 0;
    virtual win::HRESULT Load(IPropertyBag* bag, win::IUnknown* error_log) = 0;
    // Every property of the map is written whatever save_all says.
    virtual win::HRESULT Save(IPropertyBag* bag, win::BOOL clear_dirty, win::BOOL save_all) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

// The size a control has until it is loaded or told otherwise.
inline constexpr win::SIZE kDefaultControlExtent = {100, 50};

class OleControl : public Wnd, public IInPlaceControl, public IPersistPropertyBag {
public:
    explicit OleControl(const win::CLSID& clsid);
    ~OleControl() override;

    win::HRESULT InPlaceActivate(win::HWND parent, const win::RECT* position) override;
    win::HRESULT SetObjectRects(const win::RECT* position) override;
    win::HRESULT InPlaceDeactivate() override;
    win::HRESULT GetWindow(win::HWND* hwnd) override;
    win::HRESULT IsDirty() override;
    win::HRESULT SetContainerPage(const char* url) override;

    win::HRESULT GetClassID(win::CLSID* clsid) override;
    win::HRESULT InitNew() override;
    win::HRESULT Load(IPropertyBag* bag, win::IUnknown* error_log) override;
    win::HRESULT Save(IPropertyBag* bag, win::BOOL clear_dirty, win::BOOL save_all) override;

    void SetModifiedFlag(win::BOOL modified = win::TRUE) { m_modified = modified; }
    win::BOOL IsModified() const { return m_modified; }
    // Asks for the control to be drawn again (the whole control when rect is null).
    void InvalidateControl(const win::RECT* rect = nullptr);
    win::SIZE GetExtent() const { return m_extent; }
    // The size a new control takes; call from the constructor.
    void SetInitialSize(int cx, int cy);

    // The window class of every control's window.
    static constexpr char kWindowClass[] = "FwOleControl";

protected:
    // IInPlaceControl and IPersistPropertyBag; E_NOINTERFACE for the rest, which the derived
    // QueryInterface answers.
    win::HRESULT QueryBaseInterface(win::REFIID iid, void** object);

    // Draws the control; bounds is its whole rectangle, invalid the part to draw.
    virtual void OnDraw(win::HDC dc, const win::RECT& bounds, const win::RECT& invalid);
    // The property map. The base exchanges the stock state; a control calls it from its own.
    virtual void DoPropExchange(PropExchange& px);
    // Every property to its default, then the control drawn again.
    virtual void OnResetState();
    // The container said which page the control is in.
    virtual void OnContainerPage(const std::string& url);

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void paint();

    win::CLSID m_clsid;
    win::BOOL m_modified = win::FALSE;
    win::SIZE m_initial_extent = kDefaultControlExtent;
    win::SIZE m_extent = kDefaultControlExtent;
};

} // namespace fw
