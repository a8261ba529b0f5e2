/*
 * The message window that the toolbar control was created in: it receives the toolbar's commands,
 * drop-downs and custom-draw notices, and the owner-draw requests of its menus. WindowProc sends
 * two registered messages straight on to the toolbar, commands to OnCommand and drop-downs to the
 * three Show…Menu methods, whose choices come back through OnCommand or ChooseSearchKind.
 * OnCommand gates some commands on the notifier window, then navigates the browser, asks the
 * capture window for a capture, posts to the notifier or starts a search, and finally sends a
 * statistics ping. The pictures loaded in the constructor are blended by both the toolbar's custom
 * draw and the owner-drawn menu items. The sign-in fields are filled by LoadSignIn when the logo
 * menu opens and used by SignInThroughBrowser.
 */
#include "CSnabberToolBarMsgWnd.h"

#include "BandMenus.h"

#include "BandMessages.h"
#include "BandSettings.h"
#include "CSnabberToolBarCtrl.h"
#include "SnabberBandIds.h"
#include "StatisticsPing.h"
#include "UrlEncode.h"

#include <platform/com/SafeArray.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/kernel/Process.h>
#include <platform/net/AddressKind.h>
#include <platform/net/Winsock.h>
#include <platform/user/Controls.h>
#include <platform/user/Menu.h>
#include <platform/user/Toolbar.h>

#include <shared/channels/ZuntChannels.h>
#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>
#include <shared/skin/CMyMenu.h>
#include <shared/skin/SkinImage.h>

#include <cstring>
#include <memory>

using namespace win;

namespace zunt {

namespace {

// Create keeps Winsock only when the low byte of the granted version is 2; any other grant is
// cleaned up at once.
constexpr WORD kWinsockVersion = 0x0002;
// Appended to serviceBase: the plain navigation target, and both the redirect and error page of
// the sign-in form.
constexpr const char* kDirectPath = "/user/zuntDirect.do";
// Registry value under kTivaroSettingsKey that holds the encrypted credential record read by
// LoadSignIn.
constexpr const char* kCredentialValue = "Data";

struct CommandRule {
    int id;
    bool needsNotifier;
};
// Commands that act only when the notifier is running and reports a signed-in member.
constexpr CommandRule kNeedNotifier[] = {
    {kCmdLogin, true}, {kCmdLogout, true}, {kButtonBlog, true}, {kButtonAddress, true}, {kButtonWrite, true},
};

// Linear search of kNeedNotifier; an id that is not listed returns false, so every other command
// runs without the notifier.
bool NeedsNotifier(int id)
{
    for (const CommandRule& rule : kNeedNotifier)
        if (rule.id == id)
            return rule.needsNotifier;
    return false;
}

// Looked up afresh on each call, so a notifier started or closed in the meantime is seen; null
// when none is running.
HWND Notifier() { return FindWindow(kNotifierWindowClass, nullptr); }

// The post data of Navigate2: the bytes in a VT_ARRAY | VT_UI1 variant.
bool MakePostData(const std::string& bytes, VARIANT* post)
{
    // Initialised first, so on every false return the variant is either VT_EMPTY or already
    // cleared, and the caller has nothing to free.
    VariantInit(post);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array)
        return false;
    // Once the array is stored in the variant, VariantClear destroys it, which is why each later
    // failure clears the variant rather than the array.
    post->vt = VT_ARRAY | VT_UI1;
    post->parray = array;
    void* data = nullptr;
    if (SafeArrayAccessData(array, &data) != S_OK) {
        VariantClear(post);
        return false;
    }
    // An empty string makes a zero-length vector and copies nothing. On success the caller owns
    // the array and must call VariantClear.
    std::memcpy(data, bytes.data(), bytes.size());
    if (SafeArrayUnaccessData(array) != S_OK) {
        VariantClear(post);
        return false;
    }
    return true;
}

// The band's background: a pale sky strip, lighter at the top.
constexpr COLORREF kBackTop = RGB(0xF4, 0xF8, 0xFD);
constexpr COLORREF kBackBottom = RGB(0xDC, 0xE7, 0xF5);
// Colour of the one-pixel line that FillBackground draws over the last row.
constexpr COLORREF kBackLine = RGB(0xC4, 0xD3, 0xE8);

// The constructor loads kPictureIds[i] into m_pictures[i] for i below kPictureCount, so this array
// needs at least kPictureCount entries, in picture-index order.
constexpr UINT kPictureIds[] = {223, 224, 225, 226, 227};

// Owner-drawn menu items: the capture types, and the integrated search when it is not chosen.
constexpr int kMenuItemHeight = 20;
// MeasureItem gives this width only to the capture-type items; the integrated-search item keeps
// whatever width the structure arrived with.
constexpr int kCaptureItemWidth = 90;

// Draws a vertical gradient one row at a time, each channel interpolated linearly from kBackTop to
// kBackBottom. For height 24, row 11 has red 0xF4 + (0xDC − 0xF4)·11/23 = 244 − 11 = 233, and rows
// 0 and 23 hit the end colours exactly. A zero or negative height draws no rows.
void FillBackground(HDC dc, const RECT& rect)
{
    const int height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y) {
        // Dividing by height − 1 reaches kBackBottom on the last row; the guard keeps a one-row
        // rectangle from dividing by zero.
        const auto mix = [&](int top, int bottom) { return top + (bottom - top) * y / (height > 1 ? height - 1 : 1); };
        HBRUSH brush = CreateSolidBrush(RGB(mix(GetRValue(kBackTop), GetRValue(kBackBottom)),
                                            mix(GetGValue(kBackTop), GetGValue(kBackBottom)),
                                            mix(GetBValue(kBackTop), GetBValue(kBackBottom))));
        RECT row{rect.left, rect.top + y, rect.right, rect.top + y + 1};
        FillRect(dc, &row, brush);
        // A brush is made and freed for every row, so no GDI objects pile up however tall the band
        // is.
        DeleteObject(brush);
    }
    HBRUSH line = CreateSolidBrush(kBackLine);
    RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
    FillRect(dc, &bottom, line);
    DeleteObject(line);
}

} // namespace

// GDI+ runs only while the PNG resources are converted to HBITMAPs, which are plain GDI objects
// and stay valid after shutdown.
CSnabberToolBarMsgWnd::CSnabberToolBarMsgWnd()
{
    Gdiplus::GdiplusStartupInput input{};
    ULONG_PTR token = 0;
    const bool started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    for (int i = 0; i < kPictureCount; ++i) {
        std::unique_ptr<Gdiplus::Bitmap> picture(LoadPngResource(kPictureIds[i]));
        // A picture that fails to load or convert keeps a null handle, and Blend then draws
        // nothing for it.
        if (!picture || picture->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &m_pictures[i].handle) != Gdiplus::Ok)
            continue;
        m_pictures[i].width = static_cast<int>(picture->GetWidth());
        m_pictures[i].height = static_cast<int>(picture->GetHeight());
    }
    if (started)
        Gdiplus::GdiplusShutdown(token);
}

// The WSACleanup here balances the one successful WSAStartup that Create kept.
CSnabberToolBarMsgWnd::~CSnabberToolBarMsgWnd()
{
    if (m_winsock)
        WSACleanup();
    for (Bitmap& picture : m_pictures)
        if (picture.handle)
            DeleteObject(picture.handle);
    // The browser reference is released before the window goes.
    m_browser.Reset();
    if (m_hWnd)
        DestroyWindow();
}

HWND CSnabberToolBarMsgWnd::Create(HWND site_window)
{
    // The static local registers the class once per process. A failed registration is remembered
    // as well, so every later Create returns null.
    static const ATOM atom = RegisterClass(kToolBarMsgWindowClass);
    if (!atom || !CreateEx(0, kToolBarMsgWindowClass, "", WS_CHILD, 0, 0, 0, 0, site_window))
        return nullptr;
    // A zero-sized, hidden child of the site window that serves only as a message target. A
    // missing CaptureType value reads as 0, the click capture.
    m_captureType = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType").value_or(0);
    WSADATA data{};
    if (WSAStartup(kWinsockVersion, &data) == 0) {
        m_winsock = LOBYTE(data.wVersion) == 2;
        if (!m_winsock)
            WSACleanup();
    }
    return m_hWnd;
}

LRESULT CSnabberToolBarMsgWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The `&& message` test stops a registered id that came out as 0 from matching WM_NULL.
    if (message == Wmz().changeOption && message) {
        if (m_toolbar)
            m_toolbar->ApplyOptions();
        return 0;
    }
    if (message == Wmz().removeSchText && message) {
        if (m_toolbar)
            m_toolbar->RemoveSearchHistory();
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return 0;
    case WM_NOTIFY: {
        // The null lparam check runs before the header is read as either NMTOOLBAR or
        // NMCUSTOMDRAW.
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (!header)
            return 0;
        if (header->code == TBN_DROPDOWN) {
            OnDropDown(reinterpret_cast<const NMTOOLBAR*>(lparam)->iItem);
            return TBDDRET_DEFAULT;
        }
        if (header->code == NM_CUSTOMDRAW)
            return OnCustomDraw(reinterpret_cast<NMCUSTOMDRAW*>(lparam));
        return 0;
    }
    case WM_MEASUREITEM:
        if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam); item && item->CtlType == ODT_MENU) {
            MeasureItem(item);
            return TRUE;
        }
        return 0;
    case WM_DRAWITEM:
        if (auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam); item && item->CtlType == ODT_MENU) {
            DrawItem(item);
            return TRUE;
        }
        return 0;
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}

// A gated command with no notifier starts the notifier and is dropped; with a notifier that
// reports no sign-in, the command is dropped silently. Every command that gets past the gate,
// unknown ids included, first closes the notifier's message box.
void CSnabberToolBarMsgWnd::OnCommand(int id)
{
    HWND notifier = Notifier();
    if (NeedsNotifier(id)) {
        if (!notifier) {
            StartNotifier();
            return;
        }
        if (SendMessage(notifier, Wmz().isLogin, 0, 0) == 0)
            return;
    }
    if (notifier)
        SendMessage(notifier, Wmz().closeMsgBox, 0, 0);
    // Read only by the commands that navigate: a capture should not wait for the registry.
    const auto service = [] { return BandEndpoints::Load().serviceBase; };
    // Stays 0 for the commands that send no ping here.
    int ping = 0;
    switch (id) {
    case kButtonLogo:
    case kCmdHome: Navigate(service() + "/"); break;
    case kCmdMyZunt: SignInThroughBrowser(); return; // pings by itself, only when it navigated
    case kCmdHelp: Navigate(service() + "/zuntmaster#snabber"); break;
    // notifier is non-null here, because kCmdLogout is gated.
    case kCmdLogout: PostMessage(notifier, Wmz().logout, 0, 0), ping = kStatLogout; break;
    case kCmdOptions:
        if (notifier)
            PostMessage(notifier, Wmz().openOption, 0, 0);
        ping = kStatOptions;
        break;
    case kButtonContent: Capture(kCaptureSelection, ButtonPosition(kButtonContent)), ping = kStatContent; break;
    // A stored type of 0 captures an element; any other value captures an area.
    case kButtonPicture: Capture(m_captureType == 0 ? kCaptureElement : kCaptureArea, ButtonPosition(kButtonPicture)); break;
    case kCmdClickCapture:
    case kCmdDragCapture: {
        // The position is taken before the button's image changes. It anchors the capture at the
        // picture button even though the command came from its menu.
        const LPARAM position = ButtonPosition(kButtonPicture);
        m_captureType = id == kCmdClickCapture ? 0 : 1;
        WriteDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType", m_captureType);
        if (m_toolbar)
            m_toolbar->SetButtonImage(kButtonPicture, m_captureType == 0 ? 2 : 6);
        if (id == kCmdDragCapture) {
            // A drag capture looks up the capture window directly, using 0 for the browser window
            // when there is no browser, and activates it before asking for an area. A click
            // capture goes through Capture, which needs the browser's window.
            HWND capture = FindCaptureWindow(reinterpret_cast<HWND>([&] {
                SHANDLE_PTR h = 0;
                if (m_browser)
                    m_browser->get_HWND(&h);
                return h;
            }()));
            if (capture) {
                SendMessage(capture, WM_ACTIVATE, 0, 0);
                SendMessage(capture, Wmz().capture, kCaptureArea, position);
            }
        } else {
            Capture(kCaptureElement, position);
        }
        ping = id == kCmdClickCapture ? kStatClickCapture : kStatDragCapture;
        break;
    }
    case kButtonBlog: Capture(kCaptureBlogAddress, 0), ping = kStatBlog; break;
    case kButtonAddress: Capture(kCaptureAddress, 0), ping = kStatAddress; break;
    // notifier is non-null here, because kButtonWrite is gated.
    case kButtonWrite: SendMessage(notifier, Wmz().openNewPost, 0, 0), ping = kStatWrite; break;
    case kButtonSearch:
        if (m_toolbar)
            m_toolbar->Search(true);
        return; // the search pings its kind's number itself, before it navigates
    default: return;
    }
    if (ping)
        SendStatisticsPing(ping);
}

// Does nothing without a browser. The UTF-8 URL is converted into a BSTR for Navigate.
void CSnabberToolBarMsgWnd::Navigate(const std::string& url)
{
    if (!m_browser)
        return;
    Bstr address = Bstr::FromUtf8(url);
    m_browser->Navigate(address.Get(), nullptr, nullptr, nullptr, nullptr);
}

// Does nothing if there is no browser, its window cannot be read, or no capture window is found
// for it.
void CSnabberToolBarMsgWnd::Capture(WPARAM kind, LPARAM position)
{
    SHANDLE_PTR browser_window = 0;
    if (!m_browser || m_browser->get_HWND(&browser_window) != S_OK)
        return;
    if (HWND capture = FindCaptureWindow(reinterpret_cast<HWND>(browser_window)))
        SendMessage(capture, Wmz().capture, kind, position);
}

// The button's top-left corner on the screen, packed into one LPARAM; 0 without a toolbar.
LPARAM CSnabberToolBarMsgWnd::ButtonPosition(int id) const
{
    if (!m_toolbar)
        return 0;
    const RECT rect = m_toolbar->ButtonScreenRect(id);
    return PackAnchor({rect.left, rect.top});
}

POINT CSnabberToolBarMsgWnd::MenuPoint(int id) const
{
    // The button's bottom-left corner, so the menu opens just under the button; the screen origin
    // without a toolbar.
    const RECT rect = m_toolbar ? m_toolbar->ButtonScreenRect(id) : RECT{};
    return {rect.left, rect.bottom};
}

// The notifier is started by its full path from the setup's values: a bare file name would be
// looked for in whatever the current folder and search path hold.
void CSnabberToolBarMsgWnd::StartNotifier()
{
    const auto folder = ReadString(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroPath");
    const auto file = ReadString(HKEY_LOCAL_MACHINE, kMachineKey, "TivaroFileName");
    // A file name with a path separator is refused, so the path cannot leave the configured
    // folder.
    if (!folder || !file || folder->empty() || file->empty() || file->find_first_of("\\/") != std::string::npos) {
        MessageBox(m_hWnd, "준트 티바로이 설치되지 않았습니다.", "", MB_OK);
        return;
    }
    std::string path = *folder;
    // folder is known to be non-empty here, so back() is valid.
    if (path.back() != '\\')
        path += '\\';
    path += *file;
    // Starts the notifier with its own folder as the working directory.
    ShellExecute(nullptr, "open", path.c_str(), "", folder->c_str(), SW_SHOWNORMAL);
}

// Returns whether the notifier reports a signed-in member; when it does not, both credentials are
// cleared.
bool CSnabberToolBarMsgWnd::LoadSignIn(HWND notifier)
{
    if (!notifier || SendMessage(notifier, Wmz().isLogin, 1, 0) == 0) {
        m_userId.clear();
        m_password.clear();
        return false;
    }
    const auto user = ReadString(HKEY_CURRENT_USER, kTivaroSettingsKey, "UserID");
    // Signed in but with no UserID value: returns true and keeps whatever m_userId and m_password
    // held before.
    if (!user)
        return true;
    // A record that does not open (another member, another machine, none) leaves no password:
    // the previous member's must never go out under a new member ID.
    m_password.clear();
    // An empty ID leaves the password cleared and sets m_userId to empty, so SignInThroughBrowser
    // takes the plain navigation.
    if (!user->empty()) {
        CCredentialStore store(std::make_unique<CLfsrCipher>(), *user);
        char buffer[CCredentialStore::kRecordBufferSize] = {};
        DWORD length = 0;
        if (store.IsReady() && store.LoadFromRegistry(buffer, &length, kTivaroSettingsKey, kCredentialValue))
            m_password.assign(buffer, length);
        // The plaintext copy on the stack is wiped whether or not the load succeeded.
        std::memset(buffer, 0, sizeof buffer);
    }
    m_userId = *user;
    const BandEndpoints endpoints = BandEndpoints::Load();
    // LoginSite 1 or 2 appends that site's domain to the ID; any other value leaves the ID bare.
    const DWORD site = ReadDword(HKEY_CURRENT_USER, kTivaroSettingsKey, "LoginSite").value_or(0);
    if (site == 1)
        m_userId += "@" + endpoints.loginSiteDomain1;
    else if (site == 2)
        m_userId += "@" + endpoints.loginSiteDomain2;
    return true;
}

void CSnabberToolBarMsgWnd::SignInThroughBrowser()
{
    const BandEndpoints endpoints = BandEndpoints::Load();
    const std::string direct = endpoints.serviceBase + kDirectPath;
    // The form carries the password as it is: over anything but https or this machine it would
    // cross the network in the clear, so the member gets the page as if signed out instead.
    if (m_userId.empty() || m_password.empty() || !CarriesSecretsSafely(endpoints.SignInServletUrl())) {
        Navigate(direct);
        SendStatisticsPing(kStatMyZunt);
        return;
    }
    // Encoded once and used for both redirect and errorPage, so success and failure both land on
    // the direct page.
    const std::string encoded_direct = UrlEncodeCp949(direct);
    const std::string form = "ID=" + UrlEncodeCp949(m_userId) + "&PASSWD=" + UrlEncodeCp949(m_password) +
                             "&redirect=" + encoded_direct + "&errorPage=" + encoded_direct + "&sso=false";
    VARIANT post;
    // No browser, or post data that could not be built, ends the call without navigating or
    // pinging.
    if (!m_browser || !MakePostData(form, &post))
        return;
    Variant url(Bstr::FromUtf8(endpoints.SignInServletUrl()).View());
    Variant headers(u"Content-Type: application/x-www-form-urlencoded\r\n");
    m_browser->Navigate2(&url, nullptr, nullptr, &post, &headers);
    // Frees the array that MakePostData handed over, after Navigate2 has used it.
    VariantClear(&post);
    SendStatisticsPing(kStatMyZunt);
}

void CSnabberToolBarMsgWnd::OnDropDown(int button)
{
    if (button == kButtonLogo)
        ShowLogoMenu();
    else if (button == kButtonPicture)
        ShowCaptureMenu();
    else if (button == kButtonSearch)
        ShowSearchMenu();
}

void CSnabberToolBarMsgWnd::ShowLogoMenu()
{
    // Opening the logo menu reloads the sign-in state; this is where SignInThroughBrowser's
    // credentials come from.
    const bool signed_in = LoadSignIn(Notifier());
    LoadedBandMenu loaded(BandMenu::Logo);
    HMENU menu = loaded.Get();
    if (!menu)
        return;
    if (signed_in)
        ModifyMenu(menu, 3, MF_BYPOSITION | MF_STRING, kCmdLogout, "로그아웃");
    const POINT at = MenuPoint(kButtonLogo);
    // With TPM_RETURNCMD the choice comes back as a value instead of a WM_COMMAND, and it still
    // passes through OnCommand's notifier gate.
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    if (chosen)
        OnCommand(static_cast<int>(chosen));
}

void CSnabberToolBarMsgWnd::ShowCaptureMenu()
{
    // Re-read from the registry so the default item matches the stored type rather than only this
    // object's copy.
    m_captureType = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType").value_or(0);
    LoadedBandMenu loaded(BandMenu::CaptureType);
    HMENU menu = loaded.Get();
    if (!menu)
        return;
    for (int id : {kCmdClickCapture, kCmdDragCapture})
        ModifyMenu(menu, static_cast<UINT>(id), MF_BYCOMMAND | MF_OWNERDRAW, static_cast<UINT_PTR>(id), nullptr);
    SetMenuDefaultItem(menu, m_captureType == 0 ? kCmdClickCapture : kCmdDragCapture, FALSE);
    const POINT at = MenuPoint(kButtonPicture);
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    if (chosen)
        OnCommand(static_cast<int>(chosen));
}

void CSnabberToolBarMsgWnd::ShowSearchMenu()
{
    HWND notifier = Notifier();
    // Asks the same isLogin question as LoadSignIn, but reads no credentials; a member who is not
    // signed in has both fields cleared.
    const bool signed_in = notifier && SendMessage(notifier, Wmz().isLogin, 1, 0) != 0;
    if (!signed_in) {
        m_userId.clear();
        m_password.clear();
    }
    LoadedBandMenu loaded(BandMenu::SearchKind);
    HMENU menu = loaded.Get();
    if (!menu)
        return;
    if (!signed_in)
        EnableMenuItem(menu, kSearchMyZunt, MF_BYCOMMAND | MF_GRAYED);
    // The search kinds double as the menu's command ids, so the current kind is checked and made
    // the default directly.
    CheckMenuItem(menu, static_cast<UINT>(m_searchKind), MF_BYCOMMAND | MF_CHECKED);
    SetMenuDefaultItem(menu, static_cast<UINT>(m_searchKind), FALSE);
    // The integrated item is owner-drawn, with its picture, only while it is not the current kind.
    if (m_searchKind != kSearchIntegrated)
        ModifyMenu(menu, kSearchIntegrated, MF_BYCOMMAND | MF_OWNERDRAW, kSearchIntegrated, nullptr);
    const POINT at = MenuPoint(kButtonSearch);
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    // The choice goes to the toolbar's ChooseSearchKind, not through OnCommand.
    if (chosen && m_toolbar)
        m_toolbar->ChooseSearchKind(static_cast<int>(chosen));
}

// Per-pixel alpha blend at full constant opacity, at the picture's own size. picture must be below
// kPictureCount; a null handle draws nothing.
void CSnabberToolBarMsgWnd::Blend(HDC dc, int picture, int x, int y) const
{
    const Bitmap& p = m_pictures[picture];
    if (!p.handle)
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, p.handle);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, p.width, p.height, source, 0, 0, p.width, p.height, blend);
    SelectObject(source, old);
    DeleteDC(source);
}

LRESULT CSnabberToolBarMsgWnd::OnCustomDraw(NMCUSTOMDRAW* draw)
{
    switch (draw->dwDrawStage) {
    // Paints the gradient under the whole toolbar and asks for per-item notices.
    case CDDS_PREPAINT:
        FillBackground(draw->hdc, draw->rc);
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        // The search box stands over its separator, whose line would show below the box's field.
        if (draw->dwItemSpec == kSeparatorSearchBox)
            return CDRF_SKIPDEFAULT;
        // Only the logo and search buttons ask for a post-paint, to lay their pictures over the
        // default drawing.
        return draw->dwItemSpec == kButtonLogo || draw->dwItemSpec == kButtonSearch ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    case CDDS_ITEMPOSTPAINT: {
        // A pressed button moves its picture one pixel right and down; for example, a pressed
        // search button at rc.left 100 draws at x 108.
        const int pressed = (draw->uItemState & CDIS_SELECTED) ? 1 : 0;
        if (draw->dwItemSpec == kButtonLogo) {
            Blend(draw->hdc, kLogo, draw->rc.left + 4 + pressed, draw->rc.top + 4 + pressed);
        } else if (draw->dwItemSpec == kButtonSearch) {
            // Both own-site kinds share one picture, set one pixel lower; every other kind shows
            // the portal picture.
            const bool own = m_searchKind == kSearchZunt || m_searchKind == kSearchMyZunt;
            Blend(draw->hdc, own ? kSearchZunt : kSearchPortal, draw->rc.left + 7 + pressed,
                  draw->rc.top + 2 + pressed + (own ? 1 : 0));
        }
        return CDRF_DODEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void CSnabberToolBarMsgWnd::MeasureItem(MEASUREITEMSTRUCT* item) const
{
    // Every owner-drawn item gets the same height.
    item->itemHeight = kMenuItemHeight;
    if (item->itemID != kSearchIntegrated)
        item->itemWidth = kCaptureItemWidth;
}

void CSnabberToolBarMsgWnd::DrawItem(const DRAWITEMSTRUCT* item) const
{
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    const bool selected = item->itemState & ODS_SELECTED;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const COLORREF old_colour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    // Capture items start their label 22 pixels in, after their picture; the integrated item uses
    // 17, after its smaller inset.
    int text_left = r.left + 22;
    if (item->itemID == kSearchIntegrated) {
        Blend(dc, kSearchPortal, r.left + 1, r.top + 1);
        text_left = r.left + 17;
    } else {
        Blend(dc, item->itemID == kCmdClickCapture ? kClickCapture : kDragCapture, r.left + 2, r.top + 2);
    }
    const std::string text = CMyMenu::ItemLabel(item);
    RECT label{text_left, r.top, r.right, r.bottom};
    // In the band's font; the member's current capture type stands out as the menu's default item.
    HFONT font = CreateFont(12, 0, 0, 0, (item->itemState & ODS_DEFAULT) ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                            0, ANTIALIASED_QUALITY, 0, "NanumGothic");
    // The font is made and freed for each item drawn, and the DC's font, background mode and
    // colour are restored before returning.
    HGDIOBJ old_font = SelectObject(dc, font);
    DrawText(dc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(dc, old_font);
    DeleteObject(font);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
}

} // namespace zunt
