#pragma once

// The toolbar band (class SnabberBandObject): sited by the browser's band site, it makes the
// message window and the toolbar inside the site's window, reports its size, and takes the
// focus and the keys the browser routes to it. Its dispatch interface ISnabberBandObject has no
// members of its own.

#include "CSnabberToolBarCtrl.h"
#include "CSnabberToolBarMsgWnd.h"

#include <platform/com/DispatchTable.h>
#include <platform/web/BrowserInterfaces.h>

namespace zunt {

class CSnabberBandObject final : public win::IObjectWithSite,
                                 public win::IInputObject,
                                 public win::IDeskBand,
                                 public win::DispatchObject<CSnabberBandObject> {
public:
    static win::HRESULT Create(win::REFIID iid, void** object);
    static long LiveCount();
    static const win::DispatchTable<CSnabberBandObject>& Table();
    static win::HRESULT TypeInfo(win::ITypeInfo** info);

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++m_refs; }
    win::ULONG Release() override;

    win::HRESULT SetSite(win::IUnknown* site) override;
    win::HRESULT GetSite(win::REFIID iid, void** site) override;
    win::HRESULT UIActivateIO(win::BOOL activate, win::MSG* msg) override;
    win::HRESULT HasFocusIO() override;
    win::HRESULT TranslateAcceleratorIO(win::MSG* msg) override;
    win::HRESULT GetWindow(win::HWND* hwnd) override;
    win::HRESULT ContextSensitiveHelp(win::BOOL) override { return win::E_NOTIMPL; }
    win::HRESULT ShowDW(win::BOOL show) override;
    win::HRESULT CloseDW(win::DWORD) override { return ShowDW(win::FALSE), win::S_OK; }
    win::HRESULT ResizeBorderDW(const win::RECT*, win::IUnknown*, win::BOOL) override { return win::E_NOTIMPL; }
    win::HRESULT GetBandInfo(win::DWORD band_id, win::DWORD view_mode, win::DESKBANDINFO* info) override;

private:
    CSnabberBandObject();
    ~CSnabberBandObject();

    win::ComPtr<win::IUnknown> m_site;
    win::ComPtr<win::IWebBrowser2> m_browser;
    win::HWND m_siteWindow = nullptr;
    win::DWORD m_bandId = 0;
    win::DWORD m_viewMode = 0;
    CSnabberToolBarCtrl m_toolbar;
    CSnabberToolBarMsgWnd m_messageWindow;
    win::ULONG m_refs = 1;
};

} // namespace zunt
