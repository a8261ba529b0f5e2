/*
 * Implements the browser band as a reference-counted COM object. Create hands out the requested
 * interface, and SetSite links the band to the browser. SetSite finds the web browser and the site
 * window, creates the message window and then the toolbar inside that window, and passes the site
 * on. Focus, keys, visibility and the band's window are forwarded to the toolbar. A process-wide
 * counter tracks how many band objects exist.
 */
#include "CSnabberBandObject.h"

#include "BandSettings.h"
#include "SnabberBandIds.h"

#include <atomic>
#include <new>

using namespace win;

namespace zunt {

namespace {

// Each constructor increments this count and each destructor decrements it, and LiveCount reads
// it.
std::atomic<long> g_live{0};

// The band is at least 62 pixels wide and asks for 640; its height is fixed at kToolbarHeight.
constexpr POINTL kMinSize{62, kToolbarHeight};
constexpr POINTL kMaxSize{0, -1};
constexpr POINTL kIntegral{1, 1};
constexpr POINTL kActual{640, kToolbarHeight};

} // namespace

// The object starts with one reference, and QueryInterface adds one on success. The Release below
// drops the starting reference, so a failed query deletes the object, and *object is null in that
// case.
HRESULT CSnabberBandObject::Create(REFIID iid, void** object)
{
    auto* band = new (std::nothrow) CSnabberBandObject;
    if (!band)
        return E_OUTOFMEMORY;
    const HRESULT hr = band->QueryInterface(iid, object);
    band->Release();
    return hr;
}

long CSnabberBandObject::LiveCount() { return g_live; }

CSnabberBandObject::CSnabberBandObject() { ++g_live; }

CSnabberBandObject::~CSnabberBandObject()
{
    // COM references are released first. The toolbar is then destroyed before the message window,
    // which is its parent.
    m_site.Reset();
    m_browser.Reset();
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.DestroyWindow();
    if (m_messageWindow.GetSafeHwnd())
        m_messageWindow.DestroyWindow();
    --g_live;
}

HRESULT CSnabberBandObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is always returned through the same base so that the object has one identity
    // pointer. IDockingWindow and IOleWindow go through IDeskBand, which derives from both.
    if (iid == IID_IUnknown || iid == IID_IObjectWithSite)
        *object = static_cast<IObjectWithSite*>(this);
    else if (iid == IID_IInputObject)
        *object = static_cast<IInputObject*>(this);
    else if (iid == IID_IDeskBand || iid == IID_IDockingWindow || iid == IID_IOleWindow)
        *object = static_cast<IDeskBand*>(this);
    else if (iid == IID_IDispatch || iid == IID_ISnabberBandObject)
        *object = static_cast<IDispatch*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Each successful query adds one reference, which the caller owns.
    AddRef();
    return S_OK;
}

const DispatchTable<CSnabberBandObject>& CSnabberBandObject::Table()
{
    // The table has no entries, so IDispatch finds no names on this object.
    static const DispatchTable<CSnabberBandObject> none{{}};
    return none;
}

HRESULT CSnabberBandObject::TypeInfo(ITypeInfo** info) { return SnabberBandLibTypeInfo(IID_ISnabberBandObject, info); }

// The count returned is the value after the decrement. The object deletes itself when the count
// reaches zero.
ULONG CSnabberBandObject::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CSnabberBandObject::SetSite(IUnknown* site)
{
    // The old site is dropped before any branch, so a failed new siting leaves no site held.
    m_site.Reset();
    if (!site) {
        // The browser letting go; the windows stay until the object goes, but nothing of the
        // site is held any longer, so that the browser and the band do not keep each other.
        m_toolbar.SetSite(nullptr, nullptr);
        m_messageWindow.SetBrowser(nullptr);
        m_browser.Reset();
        // Returns E_INVALIDARG for a null site even though the references have already been let
        // go.
        return E_INVALIDARG;
    }
    m_site = ComPtr<IUnknown>(site);
    m_browser.Reset();
    // The browser is found through the site's service provider. Without it, siting fails and no
    // windows are created.
    ComPtr<IServiceProvider> provider;
    if (m_site.As(IID_IServiceProvider, provider) != S_OK ||
        provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, m_browser.PutVoid()) != S_OK)
        return E_FAIL;
    ComPtr<IOleWindow> window;
    if (m_site.As(IID_IOleWindow, window) != S_OK || window->GetWindow(&m_siteWindow) != S_OK || !IsWindow(m_siteWindow))
        return E_FAIL;
    // Both windows are created only the first time, so re-siting reuses them. The message window
    // comes first because the toolbar is created as its child.
    if (!m_messageWindow.GetSafeHwnd() && !m_messageWindow.Create(m_siteWindow))
        return E_FAIL;
    m_messageWindow.SetBrowser(m_browser.Get());
    if (!m_toolbar.GetSafeHwnd() && !m_toolbar.CreateToolbar(&m_messageWindow))
        return E_FAIL;
    // The toolbar gets the site and this band so that it can report its focus to the site.
    m_toolbar.SetSite(site, static_cast<IObjectWithSite*>(this));
    m_messageWindow.SetToolbar(&m_toolbar);
    return S_OK;
}

HRESULT CSnabberBandObject::GetSite(REFIID iid, void** site)
{
    if (!site)
        return E_POINTER;
    *site = nullptr;
    // Without a site, *site stays null and the call returns E_FAIL.
    return m_site ? m_site->QueryInterface(iid, site) : E_FAIL;
}

HRESULT CSnabberBandObject::UIActivateIO(BOOL activate, MSG*)
{
    // Activation moves the focus into the search box; deactivation does nothing.
    if (activate)
        m_toolbar.FocusSearchBox();
    return S_OK;
}

HRESULT CSnabberBandObject::HasFocusIO() { return m_toolbar.HasFocus() ? S_OK : S_FALSE; }

// A null message is passed back to the browser as unhandled.
HRESULT CSnabberBandObject::TranslateAcceleratorIO(MSG* msg)
{
    return msg ? m_toolbar.TranslateAccelerator(msg) : S_FALSE;
}

HRESULT CSnabberBandObject::GetWindow(HWND* hwnd)
{
    if (!hwnd)
        return E_INVALIDARG;
    *hwnd = m_toolbar.GetSafeHwnd();
    return S_OK;
}

HRESULT CSnabberBandObject::ShowDW(BOOL show)
{
    if (!m_toolbar.GetSafeHwnd())
        return E_FAIL;
    ShowWindow(m_toolbar.GetSafeHwnd(), show ? SW_SHOW : SW_HIDE);
    return S_OK;
}

// Stores the band id and view mode, then fills only the parts the caller asked for in dwMask.
HRESULT CSnabberBandObject::GetBandInfo(DWORD band_id, DWORD view_mode, DESKBANDINFO* info)
{
    if (!info)
        return E_INVALIDARG;
    m_bandId = band_id;
    m_viewMode = view_mode;
    if (info->dwMask & DBIM_MINSIZE)
        info->ptMinSize = kMinSize;
    if (info->dwMask & DBIM_MAXSIZE)
        info->ptMaxSize = kMaxSize;
    if (info->dwMask & DBIM_INTEGRAL)
        info->ptIntegral = kIntegral;
    if (info->dwMask & DBIM_ACTUAL)
        info->ptActual = kActual;
    if (info->dwMask & DBIM_MODEFLAGS) {
        const auto first = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "RunFirstTime");
        // A missing value or 1 adds DBIMF_BREAK so the band starts on its own row. Writing 0 makes
        // this happen only on the first run. Later calls replace all mode flags with DBIMF_NORMAL.
        if (!first || *first == 1) {
            info->dwModeFlags |= DBIMF_BREAK;
            WriteDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "RunFirstTime", 0);
        } else {
            info->dwModeFlags = DBIMF_NORMAL;
        }
    }
    // crBkgnd is never filled, so the background flag is cleared and the site keeps its own
    // colour.
    info->dwMask &= ~DBIM_BKCOLOR;
    return S_OK;
}

} // namespace zunt
