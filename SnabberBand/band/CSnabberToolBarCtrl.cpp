#include "CSnabberToolBarCtrl.h"

#include "BandMessages.h"
#include "BandSettings.h"
#include "CSnabberToolBarMsgWnd.h"
#include "SnabberBandIds.h"
#include "StatisticsPing.h"

#include <platform/base/Text.h>
#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/web/BrowserInterfaces.h>

#include <shared/channels/ZuntChannels.h>

#include <algorithm>
#include <utility>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kToolbarClass = "SnabberToolBarCtrl_Class";
constexpr int kSearchBoxId = 3001;
constexpr int kSearchBoxInset = 2;

// The band's palette: a pale sky strip, a deeper blue for what the pointer presses.
constexpr COLORREF kBackTop = RGB(0xF4, 0xF8, 0xFD);
constexpr COLORREF kBackBottom = RGB(0xDC, 0xE7, 0xF5);
constexpr COLORREF kPressed = RGB(0xB9, 0xD1, 0xEE);
constexpr COLORREF kLine = RGB(0xA9, 0xBC, 0xD6);
constexpr COLORREF kText = RGB(0x1E, 0x2B, 0x3C);
constexpr COLORREF kLogo = RGB(0x2E, 0x8B, 0x3E);

std::string Cp949Length(const std::string& utf8, size_t* bytes)
{
    const auto cp949 = Utf8ToCp949(utf8);
    *bytes = cp949 ? cp949->size() : utf8.size();
    return utf8;
}

void FillGradient(HDC dc, const RECT& rect)
{
    const int height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y) {
        const auto mix = [&](int top, int bottom) { return top + (bottom - top) * y / (height > 1 ? height - 1 : 1); };
        HBRUSH brush = CreateSolidBrush(RGB(mix(GetRValue(kBackTop), GetRValue(kBackBottom)),
                                            mix(GetGValue(kBackTop), GetGValue(kBackBottom)),
                                            mix(GetBValue(kBackTop), GetBValue(kBackBottom))));
        RECT row{rect.left, rect.top + y, rect.right, rect.top + y + 1};
        FillRect(dc, &row, brush);
        DeleteObject(brush);
    }
}

void DrawArrow(HDC dc, const RECT& button)
{
    const int cx = button.right - kDropArrowWidth / 2 - 1;
    const int cy = (button.top + button.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(kText);
    for (int row = 0; row < 3; ++row) {
        RECT line{cx - 2 + row, cy - 1 + row, cx + 3 - row, cy + row};
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

} // namespace

CSnabberToolBarCtrl::~CSnabberToolBarCtrl()
{
    m_site.Reset();
    if (m_searchBox && IsWindow(m_searchBox))
        win::DestroyWindow(m_searchBox);
    if (m_hWnd)
        DestroyWindow();
    if (m_font)
        DeleteObject(m_font);
}

bool CSnabberToolBarCtrl::CreateToolbar(CSnabberToolBarMsgWnd* message_window)
{
    static const ATOM atom = RegisterClass(kToolbarClass, CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    if (!atom)
        return false;
    m_messageWindow = message_window;
    m_notify = message_window->GetSafeHwnd();
    if (!CreateEx(0, kToolbarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 100,
                  kToolbarHeight, m_notify))
        return false;
    m_font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "굴림");
    if (ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType").value_or(0) == 1)
        SetButtonImage(kButtonPicture, 6);
    m_searchBox = CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                                 kSearchBoxMin, kToolbarHeight, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSearchBoxId)), nullptr, nullptr);
    if (m_searchBox) {
        SendMessage(m_searchBox, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        SetWindowLongPtr(m_searchBox, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(m_searchBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSnabberToolBarCtrl::EditProc)));
    }
    if (const auto kind = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "SearchMenuCmd"); kind && FindSearchKind(*kind)) {
        m_kind = static_cast<int>(*kind);
        m_layout.SetSearchLabel(FindSearchKind(m_kind)->menuText);
    }
    m_messageWindow->SetSearchKind(m_kind);
    ApplyOptions();
    // RecentQuery is read whole: a history longer than any fixed buffer keeps its newest entries.
    m_history.Load(ReadString(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery").value_or(""));
    return true;
}

void CSnabberToolBarCtrl::SetSite(IUnknown* site, IUnknown* band)
{
    m_site = ComPtr<IUnknown>(site);
    m_band = band;
}

void CSnabberToolBarCtrl::ApplyOptions()
{
    m_buttonType = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonType").value_or(m_buttonType);
    m_buttonFlag = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonFlag").value_or(m_buttonFlag);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    m_layout.Apply(m_buttonType, m_buttonFlag, client.right);
    PlaceSearchBox();
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSnabberToolBarCtrl::PlaceSearchBox()
{
    if (!m_searchBox)
        return;
    const ToolbarButton* slot = m_layout.Find(kSeparatorSearchBox);
    if (!m_layout.SearchShown()) {
        ShowWindow(m_searchBox, SW_HIDE);
        return;
    }
    SetWindowPos(m_searchBox, nullptr, slot->rect.left, kSearchBoxInset, slot->rect.right - slot->rect.left,
                 kToolbarHeight - 2 * kSearchBoxInset, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CSnabberToolBarCtrl::RemoveSearchHistory() { m_history.Clear(); }

void CSnabberToolBarCtrl::SaveHistory()
{
    WriteString(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery", m_history.Text());
}

void CSnabberToolBarCtrl::AddToHistory(const std::string& query)
{
    if (m_history.Add(query))
        SaveHistory();
}

std::string CSnabberToolBarCtrl::SearchBoxText() const
{
    const int length = m_searchBox ? GetWindowTextLength(m_searchBox) : 0;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (length > 0)
        GetWindowText(m_searchBox, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

void CSnabberToolBarCtrl::Search(bool add_to_history, const std::string* text)
{
    const std::string query = text ? *text : SearchBoxText();
    size_t bytes = 0;
    Cp949Length(query, &bytes);
    if (bytes < kMinQueryBytes) {
        SendMessage(m_searchBox, EM_SETSEL, 0, -1);
        return;
    }
    if (add_to_history)
        AddToHistory(query);
    ComPtr<IServiceProvider> provider;
    ComPtr<IWebBrowser2> browser;
    if (!m_site || m_site.As(IID_IServiceProvider, provider) != S_OK ||
        provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.PutVoid()) != S_OK)
        return;
    const SearchKind* kind = FindSearchKind(m_kind);
    long member = 0;
    if (m_kind == kSearchMyZunt) {
        HWND notifier = FindWindow(kNotifierWindowClass, nullptr);
        if (!notifier) {
            MessageBox(nullptr, "로그아웃 되어 아이디를 받을 수 없습니다", "준트스내버", MB_ICONINFORMATION);
            SendStatisticsPing(kind->ping);
            return;
        }
        member = static_cast<long>(SendMessage(notifier, Wmz().getZuntId, 0, 0));
    }
    const std::string address = SearchAddress(BandEndpoints::Load(), m_kind, query, member);
    SendStatisticsPing(kind->ping);
    Bstr url = Bstr::FromUtf8(address);
    browser->Navigate(url.Get(), nullptr, nullptr, nullptr, nullptr);
}

void CSnabberToolBarCtrl::ChooseSearchKind(int kind)
{
    const SearchKind* chosen = FindSearchKind(kind);
    if (!chosen)
        return;
    WriteDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "SearchMenuCmd", static_cast<DWORD>(kind));
    m_kind = kind;
    m_messageWindow->SetSearchKind(kind);
    m_layout.SetSearchLabel(chosen->menuText);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    m_layout.Place(client.right);
    PlaceSearchBox();
    InvalidateRect(m_hWnd, nullptr, TRUE);
    Search(true);
}

HRESULT CSnabberToolBarCtrl::TranslateAccelerator(MSG* msg)
{
    const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    if (GetKeyState(VK_MENU) & 0x8000)
        return S_FALSE;
    if (msg->message == WM_KEYDOWN && ctrl) {
        if (msg->wParam == 'A') {
            SendMessage(m_searchBox, EM_SETSEL, 0, -1);
            return S_OK;
        }
        const WPARAM passed[] = {VK_LEFT, VK_RIGHT, 'C', 'M', 'V', 'X'};
        if (std::find(std::begin(passed), std::end(passed), msg->wParam) == std::end(passed))
            return S_FALSE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
        return S_FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        m_query = SearchBoxText();
        const std::string query = m_query;
        Search(true, &query);
        SetWindowText(m_searchBox, query.c_str());
        return S_OK;
    }
    if (msg->message == WM_CHAR)
        return S_FALSE;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return S_OK;
}

bool CSnabberToolBarCtrl::HasFocus() const
{
    const HWND focus = GetFocus();
    return focus && m_searchBox && (focus == m_searchBox || IsChild(m_searchBox, focus));
}

void CSnabberToolBarCtrl::FocusSearchBox()
{
    if (m_searchBox)
        SetFocus(m_searchBox);
}

RECT CSnabberToolBarCtrl::ButtonScreenRect(int id) const
{
    auto* self = const_cast<CSnabberToolBarCtrl*>(this);
    const ToolbarButton* button = self->m_layout.Find(id);
    RECT rect = button ? button->rect : RECT{};
    POINT corner{rect.left, rect.top};
    ClientToScreen(m_hWnd, &corner);
    return {corner.x, corner.y, corner.x + (rect.right - rect.left), corner.y + (rect.bottom - rect.top)};
}

void CSnabberToolBarCtrl::SetButtonImage(int id, int image)
{
    if (ToolbarButton* button = m_layout.Find(id)) {
        button->image = image;
        InvalidateRect(m_hWnd, &button->rect, TRUE);
    }
}

LRESULT CSnabberToolBarCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        m_layout.Place(LOWORD(lparam));
        PlaceSearchBox();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        OnButtonDown({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == kSearchBoxId && HIWORD(wparam) == EN_SETFOCUS && m_site) {
            ComPtr<IInputObjectSite> site;
            if (m_site.As(IID_IInputObjectSite, site) == S_OK)
                site->OnFocusChangeIS(m_band, TRUE);
        }
        return 0;
    case WM_DESTROY:
        SaveHistory();
        return 0;
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}

LRESULT CSnabberToolBarCtrl::EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<CSnabberToolBarCtrl*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    const LRESULT result = CallWindowProc(self->m_editProc, hwnd, message, wparam, lparam);
    if (message == WM_KEYUP)
        self->m_query = self->SearchBoxText();
    return result;
}

void CSnabberToolBarCtrl::OnButtonDown(POINT point)
{
    bool arrow = false;
    const ToolbarButton* button = m_layout.HitTest(point, &arrow);
    if (!button)
        return;
    if (arrow) {
        m_pressed = 0;
        ToolbarNotify notify{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID(m_hWnd)), kTbnDropDown, button->id};
        SendMessage(m_notify, WM_NOTIFY, notify.idFrom, reinterpret_cast<LPARAM>(&notify));
        return;
    }
    m_pressed = button->id;
    SetCapture(m_hWnd);
    InvalidateRect(m_hWnd, &button->rect, FALSE);
}

void CSnabberToolBarCtrl::OnButtonUp(POINT point)
{
    if (!m_pressed)
        return;
    const int pressed = std::exchange(m_pressed, 0);
    ReleaseCapture();
    InvalidateRect(m_hWnd, nullptr, FALSE);
    bool arrow = false;
    const ToolbarButton* button = m_layout.HitTest(point, &arrow);
    if (button && button->id == pressed)
        SendMessage(m_notify, WM_COMMAND, MAKEWPARAM(pressed, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CSnabberToolBarCtrl::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    FillGradient(dc, client);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old_font = SelectObject(dc, m_font);
    HBRUSH line = CreateSolidBrush(kLine);
    HBRUSH pressed = CreateSolidBrush(kPressed);
    for (const ToolbarButton& b : m_layout.Buttons()) {
        if (!b.visible || b.id == kSeparatorSearchBox)
            continue;
        if (b.separator) {
            RECT bar{(b.rect.left + b.rect.right) / 2, b.rect.top + 4, (b.rect.left + b.rect.right) / 2 + 1, b.rect.bottom - 4};
            FillRect(dc, &bar, line);
            continue;
        }
        RECT face = b.rect;
        if (b.dropdown)
            face.right -= kDropArrowWidth;
        if (b.id == m_pressed)
            FillRect(dc, &face, pressed);
        const int shift = b.id == m_pressed ? 1 : 0;
        RECT text{face.left + 4 + shift, face.top + shift, face.right + shift, face.bottom + shift};
        if (b.id == kButtonLogo) {
            HFONT bold = CreateFont(15, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "굴림");
            HGDIOBJ previous = SelectObject(dc, bold);
            SetTextColor(dc, kLogo);
            DrawText(dc, "Zunt", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, previous);
            DeleteObject(bold);
        } else {
            SetTextColor(dc, kText);
            const std::string label = b.text.empty() && b.id == kButtonSearch ? "검색" : b.text;
            DrawText(dc, label.empty() ? "·" : label.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (b.dropdown)
            DrawArrow(dc, b.rect);
    }
    RECT bottom{client.left, client.bottom - 1, client.right, client.bottom};
    FillRect(dc, &bottom, line);
    DeleteObject(line);
    DeleteObject(pressed);
    SelectObject(dc, old_font);
    EndPaint(m_hWnd, &paint);
}

} // namespace zunt
