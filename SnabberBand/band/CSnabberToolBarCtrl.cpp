/*
 * Runs the band's toolbar window and its search box. The common toolbar control is created under a
 * class name of its own and subclassed into this object. A combo box placed on a separator slot
 * holds the search text and the query history, and its edit control is subclassed too. Enter or
 * picking a history entry starts a search: the length is checked in CP949 bytes, the query may be
 * added to the saved history, the address is built from the current endpoints, a statistics ping
 * is sent, and the site's browser navigates. Button options and the search kind live in the
 * toolbar settings key and are read again on each layout.
 */
#include "CSnabberToolBarCtrl.h"

#include "BandMenus.h"
#include "BandMessages.h"
#include "BandSettings.h"
#include "CSnabberToolBarMsgWnd.h"
#include "SnabberBandIds.h"
#include "StatisticsPing.h"

#include <platform/base/Text.h>
#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>
#include <platform/user/ComboBoxEx.h>
#include <platform/user/Controls.h>
#include <platform/user/Toolbar.h>
#include <platform/user/Tooltip.h>
#include <platform/web/BrowserInterfaces.h>

#include <shared/channels/ZuntChannels.h>
#include <shared/skin/SkinImage.h>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace win;

namespace zunt {

namespace {

constexpr const char* kToolbarClass = "SnabberToolBarCtrl_Class";
constexpr int kSearchBoxId = 3001;
// This is extra height given to the combo box window for the dropped history list; the visible
// field stays its own height.
constexpr int kSearchListRoom = 150; // below the field, for the dropped history

// Measures the query in code page 949. For example, two Hangul syllables take 6 bytes in UTF-8 but
// 4 here. If conversion fails, the UTF-8 length is used.
size_t Cp949Bytes(const std::string& utf8)
{
    const auto cp949 = Utf8ToCp949(utf8);
    return cp949 ? cp949->size() : utf8.size();
}

// The band's toolbar is the common control under a class name of its own, so that the notifier
// and the tests find it by name; its procedure is the control's.
ATOM RegisterToolbarClass()
{
    // Common controls are initialised first so that the toolbar class exists when GetClassInfoEx
    // copies it, including its window procedure.
    InitCommonControls();
    WNDCLASSEX control{};
    control.cbSize = sizeof control;
    if (!GetClassInfoEx(nullptr, TOOLBARCLASSNAME, &control))
        return 0;
    control.lpszClassName = kToolbarClass;
    // The class is registered in SkinModule, which is the same instance that CreateToolbar passes
    // to CreateWindowEx.
    control.hInstance = SkinModule();
    return RegisterClassEx(&control);
}

} // namespace

CSnabberToolBarCtrl::~CSnabberToolBarCtrl()
{
    m_site.Reset();
    // The edit's original procedure is put back before anything is destroyed, so EditProc is not
    // reached with a pointer to an object that is going away.
    if (m_edit && IsWindow(m_edit) && m_editProc)
        SetWindowLongPtr(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
    if (m_searchBox && IsWindow(m_searchBox))
        win::DestroyWindow(m_searchBox);
    if (m_hWnd)
        DestroyWindow();
    if (m_images)
        ImageList_Destroy(m_images);
    if (m_font)
        DeleteObject(m_font);
}

// For the picture button, capture type 0 gives one label and any other value gives the other.
// Identifiers without a tip give nullptr, which WindowProc turns into empty text.
const char* CSnabberToolBarCtrl::TooltipText(int id, DWORD capture_type)
{
    switch (id) {
    case kButtonContent: return "내용";
    case kButtonPicture: return capture_type == 0 ? "찍어서 캡쳐" : "긁어서 캡쳐";
    case kButtonBlog: return "블로그";
    case kButtonAddress: return "주소";
    case kButtonWrite: return "글쓰기";
    default: return nullptr;
    }
}

bool CSnabberToolBarCtrl::CreateToolbar(CSnabberToolBarMsgWnd* message_window)
{
    // The class is registered once for the process. A failed registration is kept too, so every
    // later call returns false.
    static const ATOM atom = RegisterToolbarClass();
    if (!atom)
        return false;
    m_messageWindow = message_window;
    const HWND parent = message_window->GetSafeHwnd();
    HWND toolbar = CreateWindowEx(0, kToolbarClass, "",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | TBSTYLE_FLAT |
                                      TBSTYLE_LIST | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_TOP | CCS_NORESIZE |
                                      CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                  0, 0, 100, 100, parent, nullptr, SkinModule(), nullptr);
    // SubclassWindow attaches the control to this object, so WindowProc sees its messages before
    // the control does.
    if (!toolbar || !SubclassWindow(toolbar))
        return false;
    // The browser moves the toolbar into its band strip; the commands still belong here.
    SendMessage(m_hWnd, TB_SETPARENT, reinterpret_cast<WPARAM>(parent), 0);
    m_font = CreateBandFont();
    SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_images = ImageList_LoadImage(SkinModule(), MAKEINTRESOURCE(kButtonBitmap), kButtonImageWidth, 1, kButtonImageKey,
                                   IMAGE_BITMAP, LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    // Buttons are built for the saved capture type, which defaults to 0 when it was never set.
    const DWORD capture = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType").value_or(0);
    AddBandButtons(m_hWnd, m_images, capture);

    // Without WS_VSCROLL: the extended combo box would draw a bar of its own beside the field.
    const RECT slot = ButtonRect(m_hWnd, kSeparatorSearchBox);
    // The box is placed on the search-box separator's rectangle and made kSearchListRoom taller to
    // leave room for its list.
    m_searchBox = CreateWindowEx(0, WC_COMBOBOXEX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                 slot.left, slot.top, slot.right - slot.left, slot.bottom - slot.top + kSearchListRoom, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSearchBoxId)), SkinModule(), nullptr);
    if (m_searchBox) {
        SendMessage(m_searchBox, CBEM_SETEXTENDEDSTYLE, 0, CBES_EX_NOEDITIMAGE | CBES_EX_NOEDITIMAGEINDENT);
        SendMessage(m_searchBox, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        // The edit inside the extended combo box is the window that takes the focus and the keys.
        m_edit = reinterpret_cast<HWND>(SendMessage(m_searchBox, CBEM_GETEDITCONTROL, 0, 0));
    }
    if (m_edit) {
        // this is stored before the procedure is swapped, because EditProc finds the object
        // through GWLP_USERDATA.
        SetWindowLongPtr(m_edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSnabberToolBarCtrl::EditProc)));
    }
    // A saved kind is used only if FindSearchKind knows it. Otherwise m_kind and the label keep
    // their initial values.
    if (const auto kind = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "SearchMenuCmd"); kind && FindSearchKind(*kind)) {
        m_kind = static_cast<int>(*kind);
        SetSearchLabel(m_hWnd, SearchKindLabel(m_kind).c_str());
    }
    // The message window is told the kind in both cases.
    m_messageWindow->SetSearchKind(m_kind);
    ApplyOptions();
    LoadHistory();
    return true;
}

void CSnabberToolBarCtrl::SetSite(IUnknown* site, IUnknown* band)
{
    m_site = ComPtr<IUnknown>(site);
    m_band = band;
}

void CSnabberToolBarCtrl::ApplyOptions()
{
    // Values in the registry override the members, and a missing value keeps the current one.
    m_buttonType = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonType").value_or(m_buttonType);
    m_buttonFlag = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonFlag").value_or(m_buttonFlag);
    ApplyButtonOptions(m_hWnd, m_buttonType, m_buttonFlag);
    if (m_searchBox)
        ShowWindow(m_searchBox, (m_buttonFlag & kFlagSearch) ? SW_SHOW : SW_HIDE);
    Layout(0, 0);
}

void CSnabberToolBarCtrl::Layout(int width, int height)
{
    // Passing (0, 0) means the size is taken from the window's own width; height is then unused.
    if (width == 0 && height == 0) {
        RECT window{};
        GetWindowRect(m_hWnd, &window);
        width = window.right - window.left;
    }
    m_buttonType = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonType").value_or(m_buttonType);
    m_buttonFlag = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "ButtonFlag").value_or(m_buttonFlag);
    const int box = SearchBoxWidth(m_hWnd, width, m_buttonFlag);
    // A width of zero from SearchBoxWidth leaves the box where it is.
    if (!box)
        return;
    SetSearchBoxWidth(m_hWnd, box);
    PlaceSearchBox();
}

void CSnabberToolBarCtrl::PlaceSearchBox()
{
    if (!m_searchBox)
        return;
    const RECT slot = ButtonRect(m_hWnd, kSeparatorSearchBox);
    RECT box{};
    GetWindowRect(m_searchBox, &box);
    // The control is as tall as its field; it stands in the middle of the separator's height.
    const int height = box.bottom - box.top;
    // Centres the box in the slot. For example, a 30-pixel slot and a 22-pixel box give top =
    // slot.top + 4. A box taller than the slot is clamped to the slot's top.
    const int top = slot.top + std::max(0, static_cast<int>(slot.bottom - slot.top - height) / 2);
    // The box is shown here only when m_buttonType is 0; otherwise its visibility is left
    // unchanged.
    SetWindowPos(m_searchBox, nullptr, slot.left, top, slot.right - slot.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (m_buttonType == 0 ? SWP_SHOWWINDOW : 0));
    // The combo box inside lays its edit out again when it is given its font, so that the edit
    // takes the new width too.
    SendMessage(m_searchBox, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
}

void CSnabberToolBarCtrl::RemoveSearchHistory()
{
    if (m_searchBox)
        SendMessage(m_searchBox, CB_RESETCONTENT, 0, 0);
    // Only the list and the in-memory history are emptied; the registry keeps RecentQuery until
    // the next SaveHistory.
    m_history.Clear();
}

void CSnabberToolBarCtrl::SaveHistory()
{
    WriteString(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery", m_history.Text());
}

// RecentQuery is read whole: a history longer than any fixed buffer keeps its newest entries.
void CSnabberToolBarCtrl::LoadHistory()
{
    m_history.Load(ReadString(HKEY_CURRENT_USER, kToolbarSettingsKey, "RecentQuery").value_or(""));
    if (!m_searchBox)
        return;
    // Each entry is inserted at position 0, so the last entry from Entries() ends up at the top of
    // the list.
    for (const std::string& entry : m_history.Entries()) {
        COMBOBOXEXITEM item{};
        item.mask = CBEIF_TEXT;
        item.iItem = 0;
        item.pszText = const_cast<LPSTR>(entry.c_str());
        SendMessage(m_searchBox, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void CSnabberToolBarCtrl::AddToHistory(const std::string& query)
{
    // When the history does not accept the query, nothing changes: the list is not touched and
    // nothing is saved.
    if (!m_history.Add(query))
        return;
    if (m_searchBox) {
        COMBOBOXEXITEM item{};
        item.mask = CBEIF_TEXT;
        item.iItem = 0;
        item.pszText = const_cast<LPSTR>(query.c_str());
        SendMessage(m_searchBox, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        const int count = static_cast<int>(SendMessage(m_searchBox, CB_GETCOUNT, 0, 0));
        // The newest entry goes to the top. When the list passes kHistoryLimit, the bottom entry
        // is deleted, the first entry is selected, and the caret is moved to the end of the edit
        // text.
        if (count > static_cast<int>(kHistoryLimit)) {
            SendMessage(m_searchBox, CBEM_DELETEITEM, static_cast<WPARAM>(count - 1), 0);
            SendMessage(m_searchBox, CB_SETCURSEL, 0, 0);
            if (m_edit) {
                const int length = GetWindowTextLength(m_edit);
                SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(length), length);
                SendMessage(m_edit, EM_SCROLLCARET, 0, 0);
            }
        }
    }
    SaveHistory();
}

std::string CSnabberToolBarCtrl::SearchBoxText() const
{
    const int length = m_searchBox ? GetWindowTextLength(m_searchBox) : 0;
    // One byte more is made room for the terminator that GetWindowText writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (length > 0)
        GetWindowText(m_searchBox, text.data(), length + 1);
    // The result is cut at the first NUL and at the reported length, so text shorter than reported
    // leaves no padding.
    text.resize(std::min(std::strlen(text.c_str()), static_cast<size_t>(length)));
    return text;
}

// An entry is read whole, however long: a cut query would search for something else.
std::string CSnabberToolBarCtrl::ListText(int index) const
{
    const LRESULT length = SendMessage(m_searchBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_GETLBTEXTLEN returns CB_ERR, which is -1, for a bad index, and that gives an empty
    // string.
    if (length < 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessage(m_searchBox, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void CSnabberToolBarCtrl::Search(bool add_to_history, const std::string* text)
{
    const std::string query = text ? *text : SearchBoxText();
    // A query under kMinQueryBytes is not searched or recorded. Instead the whole edit text is
    // selected so the user can retype it.
    if (Cp949Bytes(query) < kMinQueryBytes) {
        if (m_edit) {
            SendMessage(m_edit, EM_SETSEL, 0, -1);
            SendMessage(m_edit, EM_SCROLLCARET, 0, 0);
        }
        return;
    }
    if (add_to_history)
        AddToHistory(query);
    ComPtr<IServiceProvider> provider;
    ComPtr<IWebBrowser2> browser;
    // The browser is looked up from the site on every search. Without a site, the query has still
    // been added to the history but no navigation happens.
    if (!m_site || m_site.As(IID_IServiceProvider, provider) != S_OK ||
        provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.PutVoid()) != S_OK)
        return;
    const SearchKind* kind = FindSearchKind(m_kind);
    long member = 0;
    // This kind needs the member identifier from the notifier window. If that window is absent,
    // the user is told, the ping is still sent, and no page is opened.
    if (m_kind == kSearchMyZunt) {
        HWND notifier = FindWindow(kNotifierWindowClass, nullptr);
        if (!notifier) {
            MessageBox(nullptr, "로그아웃 되어 아이디를 받을 수 없습니다", "준트스내버", MB_ICONINFORMATION);
            SendStatisticsPing(kind->ping);
            return;
        }
        member = static_cast<long>(SendMessage(notifier, Wmz().getZuntId, 0, 0));
    }
    // The endpoints are read from the registry again on each search, so changed settings apply to
    // the next search.
    const std::string address = SearchAddress(BandEndpoints::Load(), m_kind, query, member);
    SendStatisticsPing(kind->ping);
    Bstr url = Bstr::FromUtf8(address);
    browser->Navigate(url.Get(), nullptr, nullptr, nullptr, nullptr);
}

void CSnabberToolBarCtrl::ChooseSearchKind(int kind)
{
    // An unknown kind is ignored entirely, and nothing is saved for it.
    const SearchKind* chosen = FindSearchKind(kind);
    if (!chosen)
        return;
    // The choice is saved, passed to the message window and shown as the label. The bar is then
    // laid out and redrawn, and the current text is searched at once, still subject to the minimum
    // length.
    WriteDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "SearchMenuCmd", static_cast<DWORD>(kind));
    m_kind = kind;
    m_messageWindow->SetSearchKind(kind);
    SetSearchLabel(m_hWnd, SearchKindLabel(kind).c_str());
    Layout(0, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    Search(true);
}

// S_OK means the key was handled here; S_FALSE hands it back to the browser.
HRESULT CSnabberToolBarCtrl::TranslateAccelerator(MSG* msg)
{
    const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    // Any key while Alt is held goes to the browser.
    if (GetKeyState(VK_MENU) & 0x8000)
        return S_FALSE;
    // Ctrl+A selects all of the edit text. Other Ctrl keys go to the browser unless they are in
    // the list below, which falls through to the checks after this block.
    if (msg->message == WM_KEYDOWN && ctrl) {
        if (msg->wParam == 'A') {
            if (m_edit)
                SendMessage(m_edit, EM_SETSEL, 0, -1);
            return S_OK;
        }
        const WPARAM passed[] = {VK_LEFT, VK_RIGHT, 'C', 'M', 'V', 'X'};
        if (std::find(std::begin(passed), std::end(passed), msg->wParam) == std::end(passed))
            return S_FALSE;
    }
    // Tab goes back to the browser so that it can move the focus between bands.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
        return S_FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // Pending messages are handled before the box is read, so the query is what the box holds
        // after them.
        DispatchPendingMessages();
        m_query = SearchBoxText();
        const std::string query = m_query;
        Search(true, &query);
        // The searched text is written back, because inserting and trimming history entries can
        // change the edit's text.
        SetWindowText(m_searchBox, query.c_str());
        return S_OK;
    }
    // WM_CHAR is left to the browser. The remaining keys are dispatched straight to their window.
    if (msg->message == WM_CHAR)
        return S_FALSE;
    TranslateMessage(msg);
    DispatchMessage(msg);
    return S_OK;
}

// What the thread has queued before the search runs, so that the box's own notifications and
// the page's posted work are done. Input stays queued: keys typed after Enter must go through
// the browser's key routing (and back to TranslateAccelerator), not straight to a window. A
// WM_QUIT belongs to the browser's own loop and is posted again for it.
void CSnabberToolBarCtrl::DispatchPendingMessages()
{
    MSG pending{};
    // The PM_QS flags limit removal to posted, paint and sent messages.
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
        if (pending.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(pending.wParam));
            return;
        }
        TranslateMessage(&pending);
        DispatchMessage(&pending);
    }
}

bool CSnabberToolBarCtrl::HasFocus() const
{
    if (!m_searchBox)
        return false;
    const HWND focus = GetFocus();
    if (focus && (focus == m_searchBox || IsChild(m_searchBox, focus)))
        return true;
    return SendMessage(m_searchBox, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void CSnabberToolBarCtrl::FocusSearchBox()
{
    if (m_edit)
        SetFocus(m_edit);
    else if (m_searchBox)
        SetFocus(m_searchBox);
}

RECT CSnabberToolBarCtrl::ButtonScreenRect(int id) const
{
    // The rectangle keeps its size; only its top-left corner is moved from client to screen
    // coordinates.
    const RECT rect = ButtonRect(m_hWnd, id);
    POINT corner{rect.left, rect.top};
    ClientToScreen(m_hWnd, &corner);
    return {corner.x, corner.y, corner.x + (rect.right - rect.left), corner.y + (rect.bottom - rect.top)};
}

void CSnabberToolBarCtrl::SetButtonImage(int id, int image)
{
    const LRESULT index = SendMessage(m_hWnd, TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
    // An identifier that is not a button gives an index of -1, and the call then does nothing.
    if (index < 0)
        return;
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE | TBIF_BYINDEX;
    info.iImage = image;
    SendMessage(m_hWnd, TB_SETBUTTONINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    const RECT rect = ButtonRect(m_hWnd, id);
    InvalidateRect(m_hWnd, &rect, TRUE);
}

LRESULT CSnabberToolBarCtrl::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // The control sizes itself first, then the search box is fitted to the new client width.
    case WM_SIZE: {
        const LRESULT result = Default(message, wparam, lparam);
        Layout(LOWORD(lparam), HIWORD(lparam));
        return result;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (!header)
            break;
        // When editing starts in the box, the site is told this band has the focus, so the browser
        // routes keys to it through TranslateAcceleratorIO.
        if (header->hwndFrom == m_searchBox && header->code == CBEN_BEGINEDIT) {
            ComPtr<IInputObjectSite> site;
            if (m_site && m_site.As(IID_IInputObjectSite, site) == S_OK)
                site->OnFocusChangeIS(m_band, TRUE);
            return 0;
        }
        if (header->code == TTN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lparam);
            const DWORD capture = ReadDword(HKEY_CURRENT_USER, kToolbarSettingsKey, "CaptureType").value_or(0);
            const char* text = TooltipText(static_cast<int>(header->idFrom), capture);
            // The text is kept in m_tip so the pointer stays valid after return. CaptureType is
            // read on each request so the tip follows the current setting.
            m_tip = text ? text : "";
            info->lpszText = m_tip.data();
            return 0;
        }
        break;
    }
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lparam) == m_searchBox && m_searchBox) {
            // Picking an entry searches its whole text without adding it to the history.
            if (HIWORD(wparam) == CBN_SELENDOK) {
                const int chosen = static_cast<int>(SendMessage(m_searchBox, CB_GETCURSEL, 0, 0));
                if (chosen >= 0) {
                    const std::string text = ListText(chosen);
                    Search(false, &text);
                }
            }
            // Every other command from the search box is consumed here and is not passed to the
            // control.
            return 0;
        }
        break;
    case WM_DESTROY:
        // The history is saved while the window is being destroyed, before the control's own
        // handling.
        SaveHistory();
        break;
    default:
        break;
    }
    // The rest is the common control's.
    return Default(message, wparam, lparam);
}

LRESULT CSnabberToolBarCtrl::EditProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The original procedure runs first. After each WM_KEYUP, m_query is refreshed with the box's
    // current text.
    auto* self = reinterpret_cast<CSnabberToolBarCtrl*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    const LRESULT result = CallWindowProc(self->m_editProc, hwnd, message, wparam, lparam);
    if (message == WM_KEYUP)
        self->m_query = self->SearchBoxText();
    return result;
}

} // namespace zunt
