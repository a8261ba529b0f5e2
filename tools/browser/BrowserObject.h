#pragma once

// The browser as the objects loaded into a frame see it: IWebBrowser2 over the frame's
// WebBrowser control, and IServiceProvider that gives it for SID_SWebBrowserApp. The frame
// owns one and cuts it loose (Detach) when it goes, so that an object still holding it gets
// E_FAIL rather than a frame that is gone.

#include <platform/web/BrowserInterfaces.h>

#include <string>
#include <vector>

namespace browser {

class BrowserFrame;

class BrowserObject final : public win::IWebBrowser2, public win::IServiceProvider, public win::IBrowserPage {
public:
    explicit BrowserObject(BrowserFrame* frame) : frame_(frame) {}
    void Detach() { frame_ = nullptr; }

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++refs_; }
    win::ULONG Release() override;

    win::HRESULT QueryService(win::REFGUID service, win::REFIID iid, void** object) override;

    win::HRESULT Navigate(win::BSTR url, win::VARIANT* flags, win::VARIANT* target, win::VARIANT* post, win::VARIANT* headers) override;
    win::HRESULT Navigate2(win::VARIANT* url, win::VARIANT* flags, win::VARIANT* target, win::VARIANT* post,
                           win::VARIANT* headers) override;
    win::HRESULT GoBack() override;
    win::HRESULT GoForward() override;
    win::HRESULT Refresh() override;
    win::HRESULT get_HWND(win::SHANDLE_PTR* hwnd) override;
    win::HRESULT get_LocationURL(win::BSTR* url) override;
    win::HRESULT get_LocationName(win::BSTR* name) override;
    win::HRESULT ShowBrowserBar(win::VARIANT* clsid, win::VARIANT* show, win::VARIANT* size) override;

    win::HRESULT GetPage(win::WebBrowser** page) override;
    win::HRESULT Advise(win::IBrowserPageEvents* sink) override;
    win::HRESULT Unadvise(win::IBrowserPageEvents* sink) override;
    // The frame's page events, to every advised sink.
    void FireBeforeNavigate2(const std::string& url, bool top_level);
    void FireDocumentComplete(const std::string& url, bool top_level);

private:
    ~BrowserObject() = default;

    BrowserFrame* frame_;
    win::ULONG refs_ = 1;
    std::vector<win::IBrowserPageEvents*> sinks_;
};

} // namespace browser
