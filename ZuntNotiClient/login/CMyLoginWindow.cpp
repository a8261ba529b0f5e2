#include "CMyLoginWindow.h"

#include <ZuntNotiClient/connection/AnsweringWait.h>
#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/MainWindowSettings.h>
#include <platform/registry/Registry.h>
#include <platform/kernel/Process.h>
#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>
#include <shared/skin/CMyMenu.h>
#include <shared/skin/CMyMessageDlg.h>
#include <shared/skin/SkinImage.h>

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace win;

namespace {

constexpr const char* kDefaultDomains[LoginSites::kCount] = {"zunt.kr", "hanbitmail.net", "saemteo.com"};
constexpr const char* kSearchPage = "/user/member.vm?mode=search";
constexpr const char* kJoinPage = "/user/member.vm?mode=joinzunt";
constexpr POINT kOrigin{4, 27};
constexpr POINT kSiteMenuAt{156, 28};

struct FieldPlace {
    UINT id;
    RECT rect;
    DWORD style;
    int limit;
};
// One pixel taller above and below than the classic layout: our edits keep a margin inside, and
// a 12-pixel font in 13 rows would lose the foot of its glyphs.
constexpr FieldPlace kFieldPlaces[3] = {
    {CMyLoginWindow::kSiteField, {163, 11, 230, 26}, ES_READONLY, 0},
    {CMyLoginWindow::kMemberField, {72, 11, 140, 26}, 0, CMyLoginWindow::kMemberLimit},
    {CMyLoginWindow::kPasswordField, {72, 34, 236, 49}, ES_PASSWORD, CMyLoginWindow::kPasswordLimit},
};

std::string ReadText(const char* name, const std::string& fallback)
{
    char value[256] = {};
    DWORD type = 0, size = sizeof value - 1;
    if (SHGetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, &type, value, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return fallback;
    return std::string(value, strnlen(value, sizeof value));
}

void WriteText(const char* name, const std::string& text)
{
    SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, text.c_str(),
               static_cast<DWORD>(text.size() + 1));
}

} // namespace

LoginSites LoginSites::Load()
{
    LoginSites sites;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "LoginSiteDomain" + std::to_string(i);
        sites.domains[i] = ReadText(name.c_str(), kDefaultDomains[i]);
    }
    return sites;
}

int LoginSites::IndexOf(const std::string& text) const
{
    for (int i = 0; i < kCount; ++i)
        if (domains[i] == text)
            return i;
    return 0;
}

std::string LoginSites::MemberFor(const std::string& typed, int site) const
{
    if (site <= 0 || site >= kCount)
        return typed;
    return typed + "@" + domains[site];
}

std::string LoginSites::DomainHint() const
{
    std::string first = domains[0];
    for (char& c : first) {
        if (c == '.')
            break;
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return "아이디 도메인이 " + first + "인지 " + domains[1] + "인지도 확인해주세요.";
}

CMyLoginWindow::CMyLoginWindow() = default;

CMyLoginWindow::~CMyLoginWindow()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_background;
    if (m_font)
        DeleteObject(m_font);
}

bool CMyLoginWindow::Create(CMyMainWindow* main)
{
    m_main = main;
    m_sites = LoginSites::Load();
    static const ATOM registered = RegisterClass(kClassName, CS_HREDRAW | CS_VREDRAW,
                                                 LoadCursor(nullptr, IDC_ARROW));
    (void)registered;
    if (!m_background)
        m_background = LoadPngResource(kBackgroundPng);
    const int width = m_background ? static_cast<int>(m_background->GetWidth()) : 272;
    const int height = m_background ? static_cast<int>(m_background->GetHeight()) : 136;
    if (!CreateEx(0, kClassName, kWindowName, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, kOrigin.x, kOrigin.y, width,
                  height, *main))
        return false;
    m_member.clear();
    m_password.clear();
    if (HRGN region = CreateRegionFromBitmap(m_background))
        SetWindowRgn(m_hWnd, region, FALSE);

    m_site_menu = std::make_unique<CPngButton>(kSiteMenuButton, 3150);
    m_auto_login = std::make_unique<CPngCheckButton>(kAutoLoginCheck, 3008, 3007);
    m_login = std::make_unique<CPngButton>(kLoginButton, 3016);
    m_find = std::make_unique<CPngButton>(kFindButton, 3015);
    m_join = std::make_unique<CPngButton>(kJoinButton, 3122);
    m_login->CreateButton(m_hWnd, {83, 54});
    m_auto_login->CreateButton(m_hWnd, {159, 58});
    m_find->CreateButton(m_hWnd, {84, 80});
    m_join->CreateButton(m_hWnd, {194, 80});
    m_site_menu->CreateButton(m_hWnd, {231, 10});

    m_font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "굴림");
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldPlace& place = kFieldPlaces[i];
        HWND edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | place.style,
                                   place.rect.left, place.rect.top, place.rect.right - place.rect.left,
                                   place.rect.bottom - place.rect.top, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(place.id)), nullptr, nullptr);
        auto field = std::make_unique<CMyEdit>();
        if (edit)
            field->SubclassWindow(edit);
        SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        if (place.limit)
            SendMessage(edit, EM_LIMITTEXT, static_cast<WPARAM>(place.limit), 0);
        m_fields[i] = std::move(field);
    }
    SetDlgItemText(m_hWnd, kSiteField, m_sites.domains[0].c_str());

    const bool automatic = MainWindowSettings::Read("AutoLogin", 0) == 1;
    if (automatic)
        m_auto_login->SetCheck(TRUE, TRUE);
    const std::string member = ReadText("UserID", "");
    SetDlgItemText(m_hWnd, kMemberField, member.c_str());
    const int site = MainWindowSettings::Read("LoginSite", 0);
    if (site >= 0 && site < LoginSites::kCount)
        SetSite(site);

    if (!member.empty() && automatic) {
        CCredentialStore store(std::make_unique<CLfsrCipher>(), member);
        char buffer[CCredentialStore::kRecordBufferSize] = {};
        DWORD length = 0;
        if (store.IsReady() &&
            store.LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName)) {
            SetDlgItemText(m_hWnd, kPasswordField, buffer);
            m_password = buffer;
        }
        std::memset(buffer, 0, sizeof buffer);
    }
    Focus(kMemberField);
    return true;
}

void CMyLoginWindow::Show(bool visible)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
}

bool CMyLoginWindow::IsVisible() const { return m_hWnd && IsWindowVisible(m_hWnd); }

bool CMyLoginWindow::Login()
{
    // The button is hidden while a login runs; every other road in asks the same flag.
    if (m_running || !m_hWnd)
        return false;
    m_running = true;
    ShowLoginButton(false);
    // Every sign-in first looks for a newer version.
    if (m_main)
        m_main->CheckUpdate();

    const std::string typed = FieldText(kMemberField);
    const std::string site_text = FieldText(kSiteField);
    const std::string password = FieldText(kPasswordField);
    const bool automatic = m_auto_login->GetCheck() != FALSE;
    const int site = m_sites.IndexOf(site_text);
    MainWindowSettings::Write("AutoLogin", automatic ? 1 : 0);
    WriteText("UserID", typed);
    MainWindowSettings::Write("LoginSite", site);

    m_member = m_sites.MemberFor(typed, site);
    m_password = password;
    // A member who no longer wants automatic sign-in wants no password kept either.
    if (!automatic)
        SHDeleteValue(HKEY_CURRENT_USER, kCredentialKeyPath, kCredentialValueName);

    const SignIn signed_in = WebSignIn();
    if (signed_in != SignIn::Refused && signed_in != SignIn::Accepted) {
        m_running = false;
        ShowLoginButton(true);
        if (signed_in == SignIn::TimedOut)
            ShowMessageBox(kSignInDeadlineText, kErrorCaption, 0, 2, true);
        return false;
    }
    if (signed_in == SignIn::Accepted) {
        if (automatic) {
            CCredentialStore store(std::make_unique<CLfsrCipher>(), typed);
            DWORD length = 0;
            if (store.IsReady())
                store.SaveToRegistry(m_password.c_str(), &length, kCredentialKeyPath, kCredentialValueName);
        }
        m_main->SetStoredAccount(m_member, m_password);
        m_main->SignInDialog().LoginWithAccount(m_member, m_password);
        return true;
    }

    // The box lays its text out from the left and wraps the first sentence: a blank kept before
    // a line (spacing meant for a box that centred it) would only push that line off the others.
    const std::string text = "입력하신 아이디 또는 비밀번호가 일치하지 않습니다. 다시 입력해 주시겠어요?\n" +
                             m_sites.DomainHint();
    // The flag stays up while the box is open, so that Enter or WMZ_LOGIN reaching the panel
    // through the box's loop starts no second login.
    const int answer = ShowMessageBox(text, kCaption, 4, 1, false);
    m_running = false;
    ShowLoginButton(true);
    if (answer == CMyMessageDlg::kResultFifth)
        OpenServicePage(kJoinPage);
    return false;
}

CMyLoginWindow::SignIn CMyLoginWindow::WebSignIn()
{
    // The request runs on a worker, the panel answering and painting meanwhile, up to the
    // sign-in's deadline; a quit ends it at once.
    int accepted = 0;
    const std::string member = m_member, password = m_password;
    const WaitEnd end = RunAnswering(
        [&](HANDLE cancel) { accepted = CMisc::WebLogin(member, password, cancel); }, CMisc::SignInDeadline());
    if (end == WaitEnd::Deadline)
        return SignIn::TimedOut;
    if (end == WaitEnd::Quit)
        return SignIn::Ended;
    return accepted ? SignIn::Accepted : SignIn::Refused;
}

void CMyLoginWindow::LoginWithSaved()
{
    if (m_member.empty() || WebSignIn() != SignIn::Accepted)
        return;
    m_main->SetStoredAccount(m_member, m_password);
    m_main->SignInDialog().LoginWithAccount(m_member, m_password);
}

void CMyLoginWindow::ShowLoginError(int code)
{
    m_running = false;
    ShowLoginButton(true);
    if (m_main && m_main->ReconnectCount() == 0 && code != 0) {
        std::string text;
        if (code == kNoServerAnswer) {
            text = "\n서버가 응답하지 않습니다.";
        } else {
            char line[96];
            std::snprintf(line, sizeof line, "\n로그인에 실패하였습니다. Code : %d", code);
            text = line;
        }
        ShowMessageBox(text, kErrorCaption, 0, 2, true);
    }
    Focus(kMemberField);
}

void CMyLoginWindow::ResetPassword()
{
    m_running = false;
    ShowLoginButton(true);
    if (!m_auto_login || !m_auto_login->GetCheck())
        SetDlgItemText(m_hWnd, kPasswordField, "");
    Show(false);
}

int CMyLoginWindow::ShowMessageBox(const std::string& text, const std::string& caption, int button_set, int kind,
                                   bool enter_accepted)
{
    CMyMessageDlg box(this, text, caption, button_set, kind, enter_accepted);
    return static_cast<int>(box.DoModal());
}

void CMyLoginWindow::OpenServicePage(const std::string& path)
{
    const std::string address = CServiceEndpoints::Load().serviceBase + path;
    ShellExecute(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

LRESULT CMyLoginWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(LOWORD(wparam)))
            return 0;
        break;
    case WM_CHAR:
        OnChar(wparam);
        break;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        // The read-only site field shows the background through.
        HDC hdc = reinterpret_cast<HDC>(wparam);
        SetBkMode(hdc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    default:
        break;
    }
    return Wnd::WindowProc(message, wparam, lparam);
}

BOOL CMyLoginWindow::OnCommand(UINT id)
{
    switch (id) {
    case kLoginButton:
        if (m_login && IsWindowVisible(*m_login))
            Login();
        return TRUE;
    case kFindButton:
        OpenServicePage(kSearchPage);
        return TRUE;
    case kJoinButton:
        OpenServicePage(kJoinPage);
        return TRUE;
    case kSiteMenuButton:
        ShowSiteMenu();
        return TRUE;
    case kAutoLoginCheck:
        return TRUE;
    default:
        if (id >= kFirstSite && id < kFirstSite + LoginSites::kCount) {
            SetSite(static_cast<int>(id - kFirstSite));
            return TRUE;
        }
        return FALSE;
    }
}

void CMyLoginWindow::OnChar(WPARAM key)
{
    if (key == VK_TAB) {
        HWND focus = GetFocus();
        if (focus == GetDlgItem(m_hWnd, kMemberField))
            Focus(kPasswordField);
        else if (focus == GetDlgItem(m_hWnd, kPasswordField))
            SetFocus(*m_auto_login);
        else
            Focus(kMemberField);
    } else if (key == VK_RETURN) {
        OnCommand(kLoginButton);
    }
}

void CMyLoginWindow::OnPaint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (m_background) {
        Gdiplus::Graphics graphics(hdc);
        graphics.DrawImage(m_background, 0, 0, static_cast<INT>(m_background->GetWidth()),
                           static_cast<INT>(m_background->GetHeight()));
    }
    EndPaint(m_hWnd, &paint);
}

void CMyLoginWindow::ShowSiteMenu()
{
    CMyMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (int i = 0; i < LoginSites::kCount; ++i)
        menu.AppendMenu(MF_OWNERDRAW, kFirstSite + static_cast<UINT>(i), m_sites.domains[i].c_str());
    POINT at = kSiteMenuAt;
    ClientToScreen(m_hWnd, &at);
    menu.TrackPopupMenu(TPM_LEFTBUTTON, at.x, at.y, m_hWnd);
    DestroyMenu(menu.GetSafeHmenu());
}

void CMyLoginWindow::SetSite(int site)
{
    SetDlgItemText(m_hWnd, kSiteField, m_sites.domains[site].c_str());
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

std::string CMyLoginWindow::FieldText(UINT id) const
{
    char text[256] = {};
    GetDlgItemText(m_hWnd, static_cast<int>(id), text, sizeof text);
    return text;
}

void CMyLoginWindow::ShowLoginButton(bool shown)
{
    if (m_login && m_login->m_hWnd)
        ShowWindow(*m_login, shown ? SW_SHOW : SW_HIDE);
}

void CMyLoginWindow::Focus(UINT id)
{
    if (HWND field = GetDlgItem(m_hWnd, static_cast<int>(id)))
        SetFocus(field);
}

std::unique_ptr<ILoginPanel> MakeLoginWindow() { return std::make_unique<CMyLoginWindow>(); }
