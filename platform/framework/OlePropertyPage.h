#pragma once

// The property page base: a COM object of its own class that shows, in a window its frame
// gives, a page about the controls it was handed. Like the control base it is its own window.
//
// The page's frame is ours (there is no system property frame), so the interface is ours too
// and as small as our pages need: the caption and size, the objects, showing and hiding, and
// applying. Its template is one static text on the dialog face; the page's size comes in
// dialog units and is turned into pixels with the dialog font's base units.

#include <platform/framework/Wnd.h>

#include <platform/com/Bstr.h>
#include <platform/com/Unknown.h>

#include <atomic>
#include <string>
#include <vector>

namespace fw {

// {4A1E7C3B-92D5-4F68-B0A7-3C5D1E9F2B84}
inline constexpr win::IID IID_IPropertyPageWindow = {
    0x4A1E7C3B, 0x92D5, 0x4F68, {0xB0, 0xA7, 0x3C, 0x5D, 0x1E, 0x9F, 0x2B, 0x84}};

class IPropertyPageWindow : public win::IUnknown {
public:
    // The caption (a BSTR the caller frees) and the page's size in pixels.
    virtual win::HRESULT GetPageInfo(win::BSTR* title, win::SIZE* size) = 0;
    // The objects whose properties the page shows; count 0 lets them go.
    virtual win::HRESULT SetObjects(win::ULONG count, win::IUnknown** objects) = 0;
    // Shows the page as a child of parent at rect (parent coordinates).
    virtual win::HRESULT Activate(win::HWND parent, const win::RECT* rect) = 0;
    virtual win::HRESULT Deactivate() = 0;
    // S_OK when the page holds changes not yet applied, else S_FALSE.
    virtual win::HRESULT IsPageDirty() = 0;
    virtual win::HRESULT Apply() = 0;

protected:
    ~IPropertyPageWindow() = default;
};

// The dialog font's base units (a sans face of 8 points here): a dialog unit is a quarter of the
// average character width across and an eighth of its height down.
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;

class OlePropertyPage : public Wnd, public IPropertyPageWindow {
public:
    // live, when given, counts the pages alive, for the module's DllCanUnloadNow.
    OlePropertyPage(std::u16string caption, win::SIZE dialog_units, std::string text,
                    std::atomic<long>* live = nullptr);
    ~OlePropertyPage() override;

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;

    win::HRESULT GetPageInfo(win::BSTR* title, win::SIZE* size) override;
    win::HRESULT SetObjects(win::ULONG count, win::IUnknown** objects) override;
    win::HRESULT Activate(win::HWND parent, const win::RECT* rect) override;
    win::HRESULT Deactivate() override;
    win::HRESULT IsPageDirty() override;
    win::HRESULT Apply() override;

    void SetModifiedFlag(win::BOOL modified = win::TRUE) { m_modified = modified; }
    // The page's size in pixels.
    win::SIZE PixelSize() const;
    const std::vector<win::ComPtr<win::IUnknown>>& Objects() const { return m_objects; }

    static constexpr char kWindowClass[] = "FwOlePropertyPage";

protected:
    // Moves values between the page and its objects (save: to the objects). The base has none.
    virtual void DoDataExchange(bool save);

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void paint();

    std::atomic<win::ULONG> m_references{1};
    std::u16string m_caption;
    win::SIZE m_dialog_units;
    std::string m_text;
    std::atomic<long>* m_live;
    std::vector<win::ComPtr<win::IUnknown>> m_objects;
    win::BOOL m_modified = win::FALSE;
};

} // namespace fw
