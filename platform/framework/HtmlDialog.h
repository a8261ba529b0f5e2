#pragma once

// A dialog whose face is a web page: a dialog from a template with the WebBrowser control
// (platform/web) filling its client area. The derived class answers the page's window.external
// with its own dispatch object (SetExternalDispatch), decides per document who may call it
// (CanAccessExternal, by default nobody), and hears the browser's navigation events as virtual
// handlers. A new window that a page it allows asks for opens in the member's browser, as the
// control's own host would give it one (OnNewWindow). Everything runs on the thread that made
// the dialog.

#include <platform/framework/Dialog.h>
#include <platform/web/WebBrowser.h>

#include <memory>
#include <string>

namespace fw {

class HtmlDialog : public Dialog, protected win::WebBrowserEvents {
public:
    static constexpr int kBrowserControlId = 102;

    explicit HtmlDialog(const win::DIALOGTEMPLATE* dialog, Wnd* parent = nullptr) : Dialog(dialog, parent) {}
    ~HtmlDialog() override;

    // Null until the dialog's window exists.
    win::WebBrowser* Browser() const { return m_browser.get(); }
    win::HRESULT Navigate(const std::string& url);
    // The address of the top document, "" before the first navigation.
    std::string CurrentUrl() const;
    // Script in the top document; the result is not waited for.
    win::HRESULT ExecScript(const std::string& code);
    // The page's window.external; the object is held while the dialog lives.
    void SetExternalDispatch(win::IDispatch* external);

protected:
    // Makes the browser; a derived OnInitDialog calls this first.
    win::BOOL OnInitDialog() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

    virtual void OnBeforeNavigate(const std::string& url, bool top_level, bool* cancel)
    {
        (void)url, (void)top_level, (void)cancel;
    }
    virtual void OnNavigateComplete(const std::string& url, bool top_level) { (void)url, (void)top_level; }
    virtual void OnDocumentComplete(const std::string& url, bool top_level) { (void)url, (void)top_level; }
    virtual bool CanAccessExternal(const std::string& url, bool top_level)
    {
        (void)url, (void)top_level;
        return false;
    }
    // A page that may call the dialog asked for a new window. By default a web address (http or
    // https) opens in the member's browser; nothing else is handed to the shell, which would run
    // a program or open a file for it.
    virtual void OnNewWindow(const std::string& url);
    // The page's size requests (the browser's WindowSetWidth and WindowSetHeight events).
    virtual void OnWindowSetWidth(long width) { (void)width; }
    virtual void OnWindowSetHeight(long height) { (void)height; }

private:
    void BeforeNavigate2(win::WebBrowser*, const std::string& url, bool top_level, bool* cancel) override
    {
        OnBeforeNavigate(url, top_level, cancel);
    }
    void NavigateComplete2(win::WebBrowser*, const std::string& url, bool top_level) override
    {
        OnNavigateComplete(url, top_level);
    }
    void DocumentComplete(win::WebBrowser*, const std::string& url, bool top_level) override
    {
        OnDocumentComplete(url, top_level);
    }
    bool AllowExternal(win::WebBrowser*, const std::string& url, bool top_level) override
    {
        return CanAccessExternal(url, top_level);
    }
    void NewWindow3(win::WebBrowser*, const std::string& url, const std::string&) override { OnNewWindow(url); }
    void WindowSetWidth(win::WebBrowser*, long width) override { OnWindowSetWidth(width); }
    void WindowSetHeight(win::WebBrowser*, long height) override { OnWindowSetHeight(height); }
    void FitBrowser();

    std::unique_ptr<win::WebBrowser> m_browser;
    win::ComPtr<win::IDispatch> m_external;
};

} // namespace fw
