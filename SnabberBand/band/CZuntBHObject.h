#pragma once

// The browser helper object (class ZuntBHObject): one per browser window. On its first siting
// for a member it shows the band; it owns the window's capture window for the browser's life.
// Its dispatch interface IZuntBHObject has no members of its own.

#include <platform/com/DispatchTable.h>
#include <platform/web/BrowserInterfaces.h>

#include <memory>

namespace zunt {

class CZuntCaptureWnd;

class CZuntBHObject final : public win::IObjectWithSite, public win::DispatchObject<CZuntBHObject> {
public:
    static win::HRESULT Create(win::REFIID iid, void** object);
    static long LiveCount();
    static const win::DispatchTable<CZuntBHObject>& Table();
    static win::HRESULT TypeInfo(win::ITypeInfo** info);

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++m_refs; }
    win::ULONG Release() override;
    win::HRESULT SetSite(win::IUnknown* site) override;
    win::HRESULT GetSite(win::REFIID iid, void** site) override;

private:
    CZuntBHObject();
    ~CZuntBHObject();

    win::ComPtr<win::IUnknown> m_site;
    void CreateCaptureWindow();

    win::ComPtr<win::IWebBrowser2> m_browser;
    std::unique_ptr<CZuntCaptureWnd> m_capture;
    win::ULONG m_refs = 1;
};

} // namespace zunt
