#pragma once

// The interfaces between a browser frame and the objects it loads into itself: browser helper
// objects and toolbar bands (IObjectWithSite, IServiceProvider, IOleWindow, IDockingWindow,
// IDeskBand, IInputObject, IInputObjectSite) and the browser as they see it (IWebBrowser2).
// Identifiers and constants are Windows' own; IWebBrowser2 carries only the members our objects
// call, in an order of our own, and is reached through QueryInterface and QueryService, never by
// its dispatch table.

#include <platform/com/Bstr.h>
#include <platform/com/Unknown.h>
#include <platform/com/Variant.h>
#include <platform/user/User.h>

#include <string>

namespace win {

inline constexpr IID IID_IObjectWithSite = {0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
inline constexpr IID IID_IServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDockingWindow = {0x012DD920, 0x7B26, 0x11D0, {0x8C, 0xA9, 0x00, 0xA0, 0xC9, 0x2D, 0xBF, 0xE8}};
inline constexpr IID IID_IDeskBand = {0xEB0FE172, 0x1A3A, 0x11D0, {0x89, 0xB3, 0x00, 0xA0, 0xC9, 0x0A, 0x90, 0xAC}};
inline constexpr IID IID_IInputObject = {0x68284FAA, 0x6A48, 0x11D0, {0x8C, 0x78, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xB4}};
inline constexpr IID IID_IInputObjectSite = {0xF1DB8392, 0x7331, 0x11D0, {0x8C, 0x99, 0x00, 0xA0, 0x4F, 0xD9, 0x18, 0xB4}};
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
inline constexpr IID IID_IWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID SID_SWebBrowserApp = IID_IWebBrowserApp;

using SHANDLE_PTR = LONG_PTR;

class IObjectWithSite : public IUnknown {
public:
    // The host hands itself over (null when it lets go of the object).
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(REFIID iid, void** site) = 0;

protected:
    ~IObjectWithSite() = default;
};

class IServiceProvider : public IUnknown {
public:
    virtual HRESULT QueryService(REFGUID service, REFIID iid, void** object) = 0;

protected:
    ~IServiceProvider() = default;
};

class IOleWindow : public IUnknown {
public:
    virtual HRESULT GetWindow(HWND* hwnd) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

protected:
    ~IOleWindow() = default;
};

class IDockingWindow : public IOleWindow {
public:
    virtual HRESULT ShowDW(BOOL show) = 0;
    virtual HRESULT CloseDW(DWORD reserved) = 0;
    virtual HRESULT ResizeBorderDW(const RECT* border, IUnknown* site, BOOL reserved) = 0;

protected:
    ~IDockingWindow() = default;
};

// What GetBandInfo fills, by the bits of dwMask.
inline constexpr DWORD DBIM_MINSIZE = 0x0001;
inline constexpr DWORD DBIM_MAXSIZE = 0x0002;
inline constexpr DWORD DBIM_INTEGRAL = 0x0004;
inline constexpr DWORD DBIM_ACTUAL = 0x0008;
inline constexpr DWORD DBIM_TITLE = 0x0010;
inline constexpr DWORD DBIM_MODEFLAGS = 0x0020;
inline constexpr DWORD DBIM_BKCOLOR = 0x0040;
inline constexpr DWORD DBIMF_NORMAL = 0x0000;
inline constexpr DWORD DBIMF_BREAK = 0x0100;

struct POINTL {
    LONG x;
    LONG y;
};

struct DESKBANDINFO {
    DWORD dwMask;
    POINTL ptMinSize;
    POINTL ptMaxSize;
    POINTL ptIntegral;
    POINTL ptActual;
    char16_t wszTitle[256];
    DWORD dwModeFlags;
    COLORREF crBkgnd;
};

class IDeskBand : public IDockingWindow {
public:
    virtual HRESULT GetBandInfo(DWORD band_id, DWORD view_mode, DESKBANDINFO* info) = 0;

protected:
    ~IDeskBand() = default;
};

class IInputObject : public IUnknown {
public:
    virtual HRESULT UIActivateIO(BOOL activate, MSG* msg) = 0;
    // S_OK when the object holds the keyboard focus, else S_FALSE.
    virtual HRESULT HasFocusIO() = 0;
    // S_OK when the object handled the key message, S_FALSE to let the host handle it.
    virtual HRESULT TranslateAcceleratorIO(MSG* msg) = 0;

protected:
    ~IInputObject() = default;
};

class IInputObjectSite : public IUnknown {
public:
    // The object gained (or lost) the focus, so that the host routes keys to it (or stops).
    virtual HRESULT OnFocusChangeIS(IUnknown* object, BOOL focus) = 0;

protected:
    ~IInputObjectSite() = default;
};

class IWebBrowser2 : public IUnknown {
public:
    virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* target_frame, VARIANT* post_data, VARIANT* headers) = 0;
    // url is VT_BSTR; post_data, when not empty, VT_ARRAY | VT_UI1; headers VT_BSTR.
    virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target_frame, VARIANT* post_data,
                              VARIANT* headers) = 0;
    virtual HRESULT GoBack() = 0;
    virtual HRESULT GoForward() = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT get_HWND(SHANDLE_PTR* hwnd) = 0;
    virtual HRESULT get_LocationURL(BSTR* url) = 0;
    virtual HRESULT get_LocationName(BSTR* name) = 0;
    // Shows or hides the band whose CLSID is clsid's text (VT_BSTR); show is VT_BOOL.
    virtual HRESULT ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) = 0;

protected:
    ~IWebBrowser2() = default;
};

class WebBrowser;

// Ours, beside IWebBrowser2 on the browser object: the page's navigation events as the objects
// loaded into a browser window hear them (after DWebBrowserEvents2's BeforeNavigate2 and
// DocumentComplete), called on the window's thread.
class IBrowserPageEvents {
public:
    virtual void OnBeforeNavigate2(const std::string& url, bool top_level) = 0;
    virtual void OnDocumentComplete(const std::string& url, bool top_level) = 0;

protected:
    ~IBrowserPageEvents() = default;
};

inline constexpr IID IID_IBrowserPage = {0x5A3C7E21, 0x1B4D, 0x4E0F, {0x9A, 0x61, 0x2C, 0x7D, 0x30, 0x8E, 0x4B, 0x15}};

// Ours: the page of a browser window, for the document model (HtmlDocument.h) that stands in for
// the browser's document interfaces, and the events above. GetPage fails once the window is gone.
class IBrowserPage : public IUnknown {
public:
    virtual HRESULT GetPage(WebBrowser** page) = 0;
    virtual HRESULT Advise(IBrowserPageEvents* sink) = 0;
    virtual HRESULT Unadvise(IBrowserPageEvents* sink) = 0;

protected:
    ~IBrowserPage() = default;
};

} // namespace win
