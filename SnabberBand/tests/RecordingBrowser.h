/*
 * Records what a band asks of its browser, with no page behind it. RecordingBrowser keeps the
 * address, form body and extra headers of the last Navigate or Navigate2 call as UTF-8 strings,
 * and answers the other calls shown with E_NOTIMPL. BrowserSite hands that browser out through
 * QueryService, so code that looks the browser up from its site reaches the recorder. Neither
 * object keeps a reference count, so each must outlive every pointer it gives out. Tests read the
 * public fields straight after the action that navigates.
 */
#pragma once

// The browser as the band sees it, keeping the last navigation, and a band site that hands it out.

#include <platform/com/SafeArray.h>
#include <platform/web/BrowserInterfaces.h>

#include <string>

namespace zunt::bandtest {

using namespace win;

// The browser as the band sees it, keeping the last navigation.
class RecordingBrowser final : public IWebBrowser2 {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // Only IUnknown and IWebBrowser2 are answered; any other interface clears the out pointer
        // and fails.
        if (iid != IID_IUnknown && iid != IID_IWebBrowser2)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        address = Bstr(std::u16string_view(url, SysStringLen(url))).Utf8();
        // A plain navigation carries no form body, so the previous post is cleared rather than
        // left to satisfy a later check.
        post.clear();
        return S_OK;
    }
    HRESULT Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT* data, VARIANT* extra) override
    {
        address = Bstr(std::u16string_view(url->bstrVal, SysStringLen(url->bstrVal))).Utf8();
        // The body is taken as the safe array's raw bytes, as many as its first bound counts.
        post.assign(static_cast<const char*>(data->parray->pvData), data->parray->rgsabound[0].cElements);
        headers = Bstr(std::u16string_view(extra->bstrVal, SysStringLen(extra->bstrVal))).Utf8();
        return S_OK;
    }
    HRESULT GoBack() override { return E_NOTIMPL; }
    HRESULT GoForward() override { return E_NOTIMPL; }
    HRESULT Refresh() override { return E_NOTIMPL; }
    HRESULT get_HWND(SHANDLE_PTR* hwnd) override { return *hwnd = 0, S_OK; }
    HRESULT get_LocationURL(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_LocationName(BSTR*) override { return E_NOTIMPL; }
    HRESULT ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }

    std::string address, post, headers;
};

// A band site offering the browser as SID_SWebBrowserApp, as the browser's band site does.
class BrowserSite final : public IServiceProvider {
public:
    explicit BrowserSite(IWebBrowser2* browser) : browser_(browser) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IServiceProvider)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryService(REFGUID service, REFIID iid, void** object) override
    {
        // Any other service fails with the out pointer cleared; for this one the browser's own
        // QueryInterface decides which interfaces are given.
        if (service != SID_SWebBrowserApp)
            return *object = nullptr, E_NOINTERFACE;
        return browser_->QueryInterface(iid, object);
    }

private:
    IWebBrowser2* browser_;
};

} // namespace zunt::bandtest
