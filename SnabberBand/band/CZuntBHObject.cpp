/*
 * Implements the helper object that is created for each browser window. The class factory creates
 * it through Create. The browser sites it through SetSite, which finds the window's IWebBrowser2,
 * shows the band once per user and builds the capture window; unsiting drops both. g_live counts
 * the objects that are alive, so the library's unload check can see them.
 */
#include "CZuntBHObject.h"

#include "BandSettings.h"
#include "SnabberBandIds.h"

#include <SnabberBand/capture/CZuntCaptureWnd.h>
#include <SnabberBand/capture/PictureFile.h>

#include <atomic>
#include <new>

using namespace win;

namespace zunt {

namespace {
std::atomic<long> g_live{0};
}

HRESULT CZuntBHObject::Create(REFIID iid, void** object)
{
    // The object starts with one reference. QueryInterface adds one, and Release then leaves only
    // the caller's, or deletes the object when the interface was refused.
    auto* helper = new (std::nothrow) CZuntBHObject;
    if (!helper)
        return E_OUTOFMEMORY;
    const HRESULT hr = helper->QueryInterface(iid, object);
    helper->Release();
    return hr;
}

long CZuntBHObject::LiveCount() { return g_live; }
CZuntBHObject::CZuntBHObject() { ++g_live; }
CZuntBHObject::~CZuntBHObject() { --g_live; }

void CZuntBHObject::CreateCaptureWindow()
{
    SHANDLE_PTR window = 0;
    // Keeps at most one capture window per object, and needs the browser's top window to parent
    // it.
    if (m_capture || m_browser->get_HWND(&window) != S_OK || !window)
        return;
    // The first browser window of a process clears out the pictures of clips long delivered.
    static const bool swept = [] {
        SweepPictureFiles();
        return true;
    }();
    (void)swept;
    auto capture = std::make_unique<CZuntCaptureWnd>();
    // m_capture is set only after Create succeeds, so a failed attempt is tried again on the next
    // siting.
    if (!capture->Create(reinterpret_cast<HWND>(window)))
        return;
    capture->AdviseBrowser(m_browser.Get());
    m_capture = std::move(capture);
}

HRESULT CZuntBHObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IObjectWithSite)
        *object = static_cast<IObjectWithSite*>(this);
    else if (iid == IID_IDispatch || iid == IID_IZuntBHObject)
        *object = static_cast<IDispatch*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

const DispatchTable<CZuntBHObject>& CZuntBHObject::Table()
{
    // The table is empty: the dispatch interface exposes no members.
    static const DispatchTable<CZuntBHObject> none{{}};
    return none;
}

HRESULT CZuntBHObject::TypeInfo(ITypeInfo** info) { return SnabberBandLibTypeInfo(IID_IZuntBHObject, info); }

ULONG CZuntBHObject::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CZuntBHObject::SetSite(IUnknown* site)
{
    m_site.Reset();
    // Unsiting releases the capture window before the browser it advises.
    if (!site) {
        m_capture.reset();
        m_browser.Reset();
        return E_INVALIDARG;
    }
    m_site = ComPtr<IUnknown>(site);
    m_browser.Reset();
    ComPtr<IServiceProvider> provider;
    if (m_site.As(IID_IServiceProvider, provider) != S_OK ||
        provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, m_browser.PutVoid()) != S_OK)
        return E_FAIL;
    // Until the per-user Installed value is set, each siting shows the band; writing 1 afterwards
    // keeps later windows from forcing it open again.
    if (ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "Installed").value_or(0) == 0) {
        Variant clsid(Bstr::FromUtf8(kBandClsidText).View());
        Variant show(true);
        m_browser->ShowBrowserBar(&clsid, &show, nullptr);
        WriteDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "Installed", 1);
    }
    CreateCaptureWindow();
    return S_OK;
}

HRESULT CZuntBHObject::GetSite(REFIID iid, void** site)
{
    if (!site)
        return E_POINTER;
    *site = nullptr;
    if (!m_site)
        return E_FAIL;
    return m_site->QueryInterface(iid, site) == S_OK ? S_OK : E_NOINTERFACE;
}

} // namespace zunt
