/*
 * Puts a WebBrowser control in the dialog. OnInitDialog creates it to fill the client area, and
 * each WM_SIZE resizes it. The stored external dispatch is passed on whenever both exist.
 * Navigation and script calls fail with E_FAIL while there is no browser.
 */
#include <platform/framework/HtmlDialog.h>

#include <platform/kernel/Process.h>

#include <cctype>

namespace fw {

using namespace win;

HtmlDialog::~HtmlDialog()
{
    // The browser's window is a child of ours: it goes first, while its events still have a host.
    m_browser.reset();
}

BOOL HtmlDialog::OnInitDialog()
{
    RECT client{};
    GetClientRect(m_hWnd, &client);
    m_browser = WebBrowser::Create(m_hWnd, client, this, kBrowserControlId);
    if (m_browser && m_external)
        m_browser->SetExternal(m_external.Get());
    return TRUE;
}

void HtmlDialog::SetExternalDispatch(IDispatch* external)
{
    // Kept so that OnInitDialog can give it to a browser made later.
    m_external = ComPtr<IDispatch>(external);
    if (m_browser)
        m_browser->SetExternal(external);
}

HRESULT HtmlDialog::Navigate(const std::string& url)
{
    return m_browser ? m_browser->Navigate2(url) : E_FAIL;
}

std::string HtmlDialog::CurrentUrl() const { return m_browser ? m_browser->LocationURL() : std::string(); }

HRESULT HtmlDialog::ExecScript(const std::string& code)
{
    return m_browser ? m_browser->ExecScript(code) : E_FAIL;
}

void HtmlDialog::OnNewWindow(const std::string& url)
{
    // A URL with no colon makes the whole string the scheme, which never matches. Lowering the
    // case lets "HTTPS:" pass.
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "http" || scheme == "https")
        ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void HtmlDialog::FitBrowser()
{
    if (!m_browser)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    MoveWindow(m_browser->Window(), 0, 0, client.right, client.bottom, TRUE);
}

LRESULT HtmlDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The base class handles WM_SIZE first, and the browser is then fitted to the new client area.
    const LRESULT result = Dialog::WindowProc(message, wparam, lparam);
    if (message == WM_SIZE)
        FitBrowser();
    return result;
}

} // namespace fw
