// The open-file dialog: browsing the file layer's folders, the filter, the typed names, the
// explorer-style hook and the result forms.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/kernel/File.h>
#include <platform/kernel/Find.h>
#include <platform/kernel/Path.h>
#include <platform/user/CommonDialogs.h>
#include <platform/user/Frame.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace win {

namespace {

// Pixel sizes used by Layout. The margin and row height place the list's top; the button height
// sets the two bottom rows.
constexpr int kMargin = 8;
constexpr int kLabelWidth = 84;
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kUpWidth = 48;
constexpr int kItemHeight = 18;
// Ids of the three labels, which only Layout addresses after creation.
constexpr int kLabelFolderId = 1091;
constexpr int kLabelNameId = 1090;
constexpr int kLabelTypeId = 1089;
// Window property under which OpenProc finds its OpenDialog on every message after WM_INITDIALOG.
constexpr const char* kStateProperty = "zunt.open-file";
constexpr const char* kDefaultTitle = "열기";
constexpr const char* kDefaultSaveTitle = "다른 이름으로 저장";
// Item data marking a folder row in the list. File rows carry 0, so DrawItem and OnListChange tell
// them apart without asking the disk again.
constexpr LPARAM kFolderItem = 1;

// One entry of the type box: the text shown and the wildcard patterns split from its ';'-separated
// list.
struct Filter {
    std::string description;
    std::vector<std::string> patterns;
};

// State of one running dialog. It lives in RunFileDialog's frame and is reached by OpenProc
// through the window property. It outlives the dialog window, so Deliver can read result and title
// after DialogBoxIndirectParam returns.
struct OpenDialog {
    OPENFILENAME* request = nullptr;
    std::vector<Filter> filters;
    // Zero-based index into filters; the request's nFilterIndex is this plus one, both on entry
    // and on return.
    size_t filter = 0;
    std::string folder; // with no trailing backslash except at a drive root
    std::string typed_pattern; // a wildcard typed in the name box, which replaces the filter
    // The child dialog running lpfnHook, or null. Every notification goes to it through WM_NOTIFY.
    HWND hook = nullptr;
    std::string result; // the result in its final form, NULs included
    std::string title;
    bool save = false; // GetSaveFileName: one name, which need not exist, and a question before replacing
};

std::string TextOf(HWND hwnd)
{
    // Room for the text plus its terminator, then cut to the count GetWindowText reports, so no
    // NUL is left in the string.
    std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Any attributes count, so a folder exists too.
bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Join(const std::string& folder, const std::string& name)
{
    // A folder already ending in a backslash, such as "C:\", gets no second one. An empty folder
    // leaves the name as it is.
    return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string Trim(std::string text)
{
    // Only spaces and tabs are trimmed; all-blank text gives an empty string.
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The description and pattern pairs of a double-NUL filter list.
std::vector<Filter> ReadFilters(LPCSTR list)
{
    std::vector<Filter> filters;
    while (list && *list) {
        Filter filter;
        filter.description = list;
        // Each string is stepped over with its NUL. A list that ends right after a description
        // drops that description rather than keeping it with no patterns.
        list += filter.description.size() + 1;
        if (!*list)
            break;
        std::string patterns = list;
        list += patterns.size() + 1;
        size_t start = 0;
        // The loop runs with start equal to the size, so a trailing empty piece is still visited.
        // Blank pieces are dropped: "*.txt; *.log;" gives exactly two patterns.
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            std::string one = Trim(patterns.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (!one.empty())
                filter.patterns.push_back(one);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

// A typed wildcard takes the place of the chosen filter. With no filters at all, every file
// passes.
bool Matches(const OpenDialog& d, const std::string& name)
{
    if (!d.typed_pattern.empty())
        return MatchesWildcard(d.typed_pattern.c_str(), name.c_str());
    if (d.filters.empty())
        return true;
    for (const std::string& pattern : d.filters[d.filter].patterns)
        if (MatchesWildcard(pattern.c_str(), name.c_str()))
            return true;
    return false;
}

bool IsAbsolute(const std::string& path)
{
    // A drive-letter form such as "D:name" counts as absolute, as does a leading slash of either
    // kind.
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string Normalised(const std::string& path)
{
    char full[MAX_PATH];
    // If GetFullPathName fails, or its result would not fit MAX_PATH, the path is used unchanged.
    DWORD length = GetFullPathName(path.c_str(), sizeof full, full, nullptr);
    std::string out = length && length < sizeof full ? std::string(full, length) : path;
    // Cutting trailing backslashes everywhere but at a drive root keeps OpenDialog::folder's rule:
    // "C:\Docs\" becomes "C:\Docs", while "C:\" stays.
    while (out.size() > 3 && out.back() == '\\')
        out.pop_back();
    return out;
}

void Notify(HWND dialog, OpenDialog& d, UINT code)
{
    if (!d.hook)
        return;
    // The notice carries the caller's lpstrFile buffer, not the dialog's working result.
    OFNOTIFY notice{{dialog, 0, code}, d.request, d.request->lpstrFile};
    SendMessage(d.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

// The folder box: the current folder's ancestors from its drive's root down, then the other drives.
void FillFolders(HWND dialog, const OpenDialog& d)
{
    HWND box = GetDlgItem(dialog, kOpenFileFolderId);
    SendMessage(box, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> chain;
    // Walks up from the folder, putting each ancestor in front: "C:\A\B" gives "C:\", "C:\A",
    // "C:\A\B". A backslash at index 2 or less means the parent is the drive root, which keeps its
    // backslash.
    for (std::string at = d.folder;;) {
        chain.insert(chain.begin(), at);
        size_t cut = at.find_last_of('\\');
        if (at.size() <= 3 || cut == std::string::npos)
            break;
        at = cut <= 2 ? at.substr(0, 3) : at.substr(0, cut);
    }
    // Two fixed drives are appended unless the current folder is on one of them. The comparison
    // uses only the first two characters and ignores case.
    for (const std::string& drive : {std::string("C:\\"), std::string("Z:\\")})
        if (strncasecmp(drive.c_str(), d.folder.c_str(), 2) != 0)
            chain.push_back(drive);
    for (const std::string& entry : chain)
        SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessage(box, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(d.folder.c_str()));
}

void FillList(HWND dialog, const OpenDialog& d)
{
    HWND list = GetDlgItem(dialog, kOpenFileListId);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> folders, files;
    WIN32_FIND_DATA found;
    // Folders are listed whatever the filter; files only when Matches accepts them.
    HANDLE search = FindFirstFile(Join(d.folder, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(name);
            else if (Matches(d, name))
                files.push_back(name);
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    // All folders come before all files. The list has no LBS_SORT style, so within each group the
    // order the search returned is kept.
    for (const auto* group : {&folders, &files})
        for (const std::string& name : *group) {
            auto index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            // This item data is what later tells a folder row from a file row.
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), group == &folders ? kFolderItem : 0);
        }
}

void Enter(HWND dialog, OpenDialog& d, const std::string& folder)
{
    // Every folder change goes through here, so the folder box, the list and the hook's
    // CDN_FOLDERCHANGE stay in step. A typed wildcard stays in force across the move.
    d.folder = Normalised(folder);
    FillFolders(dialog, d);
    FillList(dialog, d);
    Notify(dialog, d, CDN_FOLDERCHANGE);
}

void Up(HWND dialog, OpenDialog& d)
{
    // Does nothing at a drive root or in a folder with no backslash. One level below a root goes
    // back to the root with its backslash.
    size_t cut = d.folder.find_last_of('\\');
    if (d.folder.size() > 3 && cut != std::string::npos)
        Enter(dialog, d, cut <= 2 ? d.folder.substr(0, 3) : d.folder.substr(0, cut));
}

// The names in the name box: one name, or several in double quotes when multi-select allows.
std::vector<std::string> TypedNames(const std::string& text, bool multi)
{
    std::string t = Trim(text);
    // Without multi-select, or when the text does not start with a quote, the whole trimmed text
    // is one name.
    if (!multi || t.empty() || t[0] != '"')
        return t.empty() ? std::vector<std::string>{} : std::vector<std::string>{t};
    std::vector<std::string> names;
    // Quotes are paired in turn. Empty pairs are skipped, and an unmatched last quote ends the
    // scan: "a.txt" "" "b gives only a.txt.
    for (size_t at = 0; (at = t.find('"', at)) != std::string::npos;) {
        size_t end = t.find('"', at + 1);
        if (end == std::string::npos)
            break;
        if (end > at + 1)
            names.push_back(t.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

// A name as the request's rules make it: the default extension added to one that has none and
// does not exist as typed.
std::string Resolved(const OpenDialog& d, const std::string& name)
{
    // A relative name is taken against the current folder.
    std::string path = IsAbsolute(name) ? Normalised(name) : Normalised(Join(d.folder, name));
    const char* ext = d.request->lpstrDefExt;
    size_t slash = path.find_last_of('\\');
    // Only a dot after the last backslash counts, so "C:\v1.2\readme" has no extension.
    bool has_ext = path.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos;
    // The default extension is added only when the name has none and the path as typed does not
    // exist. For lpstrDefExt "txt;log", only "txt" is used: "notes" becomes "notes.txt".
    if (ext && *ext && !has_ext && !Exists(path)) {
        std::string first(ext, std::strcspn(ext, ";"));
        if (!first.empty())
            path += "." + first;
    }
    return path;
}

void Complain(HWND dialog, const std::string& path, const char* what)
{
    // The box's caption is the dialog's own title.
    std::string text = path + "\n" + what;
    MessageBox(dialog, text.c_str(), TextOf(dialog).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Checks the chosen paths against the request's flags; true when they may be returned.
bool Acceptable(HWND dialog, const OpenDialog& d, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        size_t slash = path.find_last_of('\\');
        // The folder part keeps at least three characters, so a file at a drive root checks "C:\"
        // rather than "C:". A path with no backslash is checked whole.
        std::string folder = slash == std::string::npos ? path : path.substr(0, std::max<size_t>(slash, 3));
        // Either flag demands an existing folder; only OFN_FILEMUSTEXIST also demands the file.
        // The first failing path shows its message and rejects the whole choice.
        if ((d.request->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
            Complain(dialog, path, "경로가 없습니다. 경로가 올바른지 확인하십시오.");
            return false;
        }
        if ((d.request->Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            Complain(dialog, path, "파일이 없습니다. 파일 이름이 올바른지 확인하십시오.");
            return false;
        }
    }
    return true;
}

// The result in the request's form: one full path, or the folder and the names, NUL-separated
// and ending in a second NUL.
void BuildResult(OpenDialog& d, const std::vector<std::string>& paths)
{
    OPENFILENAME& r = *d.request;
    if (paths.size() == 1) {
        const std::string& path = paths[0];
        size_t slash = path.find_last_of('\\');
        size_t dot = path.find_last_of('.');
        d.result = path;
        d.result.push_back('\0');
        // nFileOffset points just past the last backslash. nFileExtension points past the last dot
        // in the name, or at the terminating NUL when there is none: "C:\d\a.txt" gives 5 and 7.
        r.nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        r.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > r.nFileOffset ? dot + 1 : path.size());
        d.title = path.substr(r.nFileOffset);
        return;
    }
    // Several names give the folder, then each bare name, each NUL-ended, then one more NUL, with
    // an empty title. Folder "C:\d" with a.txt and b.txt gives "C:\d\0a.txt\0b.txt\0\0" and offset
    // 5.
    d.result = d.folder;
    d.result.push_back('\0');
    r.nFileOffset = static_cast<WORD>(d.folder.size() + 1);
    r.nFileExtension = 0;
    for (const std::string& path : paths) {
        d.result += path.substr(path.find_last_of('\\') + 1);
        d.result.push_back('\0');
    }
    d.result.push_back('\0');
    d.title.clear();
}

void OnOpen(HWND dialog, OpenDialog& d)
{
    // Save dialogs never take several names, whatever the flags say.
    bool multi = !d.save && (d.request->Flags & OFN_ALLOWMULTISELECT) != 0;
    auto names = TypedNames(TextOf(GetDlgItem(dialog, kOpenFileNameId)), multi);
    if (names.empty())
        return;
    if (names.size() == 1) {
        const std::string& name = names[0];
        // A single name containing * or ? becomes the list's filter instead of a choice, until the
        // type box changes.
        if (name.find_first_of("*?") != std::string::npos) {
            d.typed_pattern = name;
            FillList(dialog, d);
            return;
        }
        std::string path = IsAbsolute(name) ? Normalised(name) : Normalised(Join(d.folder, name));
        // A name that is an existing folder is entered and the box cleared; the dialog stays open.
        if (IsFolder(path)) {
            SetDlgItemText(dialog, kOpenFileNameId, "");
            Enter(dialog, d, path);
            return;
        }
    }
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        // With several names each must be bare. A path in any one of them rejects them all.
        if (names.size() > 1 && (IsAbsolute(name) || name.find('\\') != std::string::npos)) {
            Complain(dialog, name, "파일 이름이 올바르지 않습니다.");
            return;
        }
        paths.push_back(Resolved(d, name));
    }
    if (!Acceptable(dialog, d, paths))
        return;
    // Only the first path is asked about; a save always has exactly one.
    if (d.save && (d.request->Flags & OFN_OVERWRITEPROMPT) && Exists(paths[0])) {
        std::string name = paths[0].substr(paths[0].find_last_of('\\') + 1);
        std::string question = name + "이(가) 이미 있습니다.\n바꾸시겠습니까?";
        if (MessageBox(dialog, question.c_str(), TextOf(dialog).c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
    }
    BuildResult(d, paths);
    if (d.hook) {
        // The notice points at d.result, because lpstrFile is not filled until Deliver runs after
        // the dialog ends. A nonzero reply keeps the dialog open.
        OFNOTIFY notice{{dialog, 0, CDN_FILEOK}, d.request, d.result.data()};
        if (SendMessage(d.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice)))
            return;
    }
    EndDialog(dialog, IDOK);
}

void OnListChange(HWND dialog, OpenDialog& d, bool activate)
{
    HWND list = GetDlgItem(dialog, kOpenFileListId);
    auto index = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR)
        return;
    // Sized from LB_GETTEXTLEN plus the terminator.
    std::vector<char> name(static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)) + 1);
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.data()));
    bool folder = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0) == kFolderItem;
    // A single click on a folder only notifies; a double-click enters it. A file's name is copied
    // into the name box on either, and a double-click then opens it as if typed.
    if (folder && activate) {
        Enter(dialog, d, Join(d.folder, name.data()));
        return;
    }
    if (!folder)
        SetDlgItemText(dialog, kOpenFileNameId, name.data());
    Notify(dialog, d, CDN_SELCHANGE);
    if (!folder && activate)
        OnOpen(dialog, d);
}

HWND Child(HWND dialog, const char* cls, const char* text, DWORD style, int id, DWORD ex_style = 0)
{
    // Each control starts at a 10x10 placeholder that Layout replaces, and takes the dialog's
    // font.
    HWND control = CreateWindowEx(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    SendMessage(control, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

// h < 0 keeps the control's height, which a combo box chooses itself.
void Place(HWND dialog, int id, int x, int y, int w, int h)
{
    HWND control = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(control, &r);
    int height = h < 0 ? r.bottom - r.top : h;
    // Sizes are kept at least 1, so a dialog shrunk below what the layout needs still gives valid
    // sizes.
    SetWindowPos(control, nullptr, x, y, std::max(w, 1), std::max(height, 1), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The folder row is at the top, and the name and type rows are pinned to the bottom with their
// buttons at the right. The list fills the space between. In a 400x300 client the type row is at
// 269, the name row at 240, and the list runs from 38 with height 192.
void Layout(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    int w = client.right, h = client.bottom;
    int right = w - kMargin;
    int field = kMargin + kLabelWidth;
    Place(dialog, kLabelFolderId, kMargin, kMargin + 4, kLabelWidth, 16);
    Place(dialog, kOpenFileFolderId, field, kMargin, right - kUpWidth - 6 - field, -1);
    Place(dialog, kOpenFileUpId, right - kUpWidth, kMargin - 1, kUpWidth, kButtonHeight);
    int list_top = kMargin + kRowHeight + 8;
    int type_row = h - kMargin - kButtonHeight;
    int name_row = type_row - kButtonHeight - 6;
    Place(dialog, kOpenFileListId, kMargin, list_top, w - 2 * kMargin, name_row - 10 - list_top);
    int box_right = right - kButtonWidth - 10;
    Place(dialog, kLabelNameId, kMargin, name_row + 4, kLabelWidth, 16);
    Place(dialog, kOpenFileNameId, field, name_row + 1, box_right - field, 21);
    Place(dialog, IDOK, right - kButtonWidth, name_row, kButtonWidth, kButtonHeight);
    Place(dialog, kLabelTypeId, kMargin, type_row + 4, kLabelWidth, 16);
    Place(dialog, kOpenFileTypeId, field, type_row + 1, box_right - field, -1);
    Place(dialog, IDCANCEL, right - kButtonWidth, type_row, kButtonWidth, kButtonHeight);
}

void MakeControls(HWND dialog, OpenDialog& d)
{
    Child(dialog, WC_STATIC, d.save ? "저장 위치(&I):" : "찾는 위치(&I):", SS_LEFT, kLabelFolderId);
    Child(dialog, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kOpenFileFolderId);
    Child(dialog, WC_BUTTON, "위로", BS_PUSHBUTTON | WS_TABSTOP, kOpenFileUpId);
    // Owner-drawn with fixed heights, so WM_MEASUREITEM and WM_DRAWITEM reach OpenProc.
    // LBS_HASSTRINGS keeps the names readable through LB_GETTEXT.
    Child(dialog, WC_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_TABSTOP |
                                      WS_VSCROLL, kOpenFileListId, WS_EX_CLIENTEDGE);
    Child(dialog, WC_STATIC, "파일 이름(&N):", SS_LEFT, kLabelNameId);
    Child(dialog, WC_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, kOpenFileNameId, WS_EX_CLIENTEDGE);
    Child(dialog, WC_BUTTON, d.save ? "저장(&S)" : "열기(&O)", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    Child(dialog, WC_STATIC, "파일 형식(&T):", SS_LEFT, kLabelTypeId);
    HWND types = Child(dialog, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kOpenFileTypeId);
    Child(dialog, WC_BUTTON, "취소", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
    for (const Filter& f : d.filters)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    // The request's filter is selected before the dialog shows.
    SendMessage(types, CB_SETCURSEL, d.filter, 0);
    SendMessage(dialog, DM_SETDEFID, IDOK, 0);
}

// A small folder or sheet drawn beside each name, in the classic colours.
void DrawItemIcon(HDC hdc, RECT r, bool folder)
{
    // A 16x14 icon, three pixels in from the row's left edge and centred vertically.
    int x = r.left + 3, y = r.top + (r.bottom - r.top - 14) / 2;
    HGDIOBJ old_pen = SelectObject(hdc, CreatePen(PS_SOLID, 1, RGB(128, 128, 128)));
    HBRUSH fill = CreateSolidBrush(folder ? RGB(255, 222, 110) : RGB(255, 255, 255));
    HGDIOBJ old_brush = SelectObject(hdc, fill);
    if (folder) {
        Rectangle(hdc, x, y + 1, x + 7, y + 4);
        Rectangle(hdc, x, y + 3, x + 16, y + 14);
    } else {
        Rectangle(hdc, x + 2, y, x + 14, y + 14);
        RECT corner{x + 10, y, x + 14, y + 4};
        FillRect(hdc, &corner, GetSysColorBrush(COLOR_WINDOW));
        MoveToEx(hdc, x + 9, y, nullptr);
        LineTo(hdc, x + 13, y + 4);
        LineTo(hdc, x + 9, y + 4);
        LineTo(hdc, x + 9, y);
    }
    SelectObject(hdc, old_brush);
    DeleteObject(fill);
    // The pen created above is selected out and deleted in one step.
    DeleteObject(SelectObject(hdc, old_pen));
}

void DrawItem(const DRAWITEMSTRUCT& item)
{
    // There is no item to draw.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    char name[MAX_PATH] = "";
    SendMessage(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(name));
    DrawItemIcon(item.hDC, item.rcItem, item.itemData == static_cast<ULONG_PTR>(kFolderItem));
    RECT text = item.rcItem;
    // The text starts 24 pixels in, past the icon.
    text.left += 24;
    SIZE extent{};
    // The name is measured in the control's font, so the highlight covers only the name, cut at
    // the row's right edge.
    HGDIOBJ old = SelectObject(item.hDC, user::ControlFont(item.hwndItem));
    GetTextExtentPoint32(item.hDC, name, static_cast<int>(std::strlen(name)), &extent);
    SelectObject(item.hDC, old);
    RECT mark{text.left - 2, text.top, std::min<LONG>(text.left + extent.cx + 2, text.right), text.bottom};
    if (selected)
        FillRect(item.hDC, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    user::ControlText(item.hwndItem, item.hDC, name, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(item.hDC, &mark);
}

// The hook's child dialog: the request's template, or an empty one.
bool MakeHook(HWND dialog, OpenDialog& d)
{
    // Without OFN_ENABLETEMPLATE the hook gets this empty child template, so lpfnHook still runs
    // as a child of the dialog.
    static const DIALOGTEMPLATE kEmpty{kDialogTemplateMark, WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 0, nullptr, nullptr, 0,
                                       nullptr, 0};
    const DIALOGTEMPLATE* dialog_template = &kEmpty;
    if (d.request->Flags & OFN_ENABLETEMPLATE)
        dialog_template = user::FindDialogTemplate(d.request->hInstance, d.request->lpTemplateName);
    if (!dialog_template)
        return false;
    // The hook's dialog receives the request as its initialisation parameter.
    d.hook = CreateDialogIndirectParam(d.request->hInstance, dialog_template, dialog, d.request->lpfnHook,
                                       reinterpret_cast<LPARAM>(d.request));
    return d.hook != nullptr;
}

std::string InitialFolder(const OPENFILENAME& r, std::string* name)
{
    // lpstrFile may not end within nMaxFile, so its length is capped there.
    std::string given = r.lpstrFile ? std::string(r.lpstrFile, strnlen(r.lpstrFile, r.nMaxFile)) : std::string();
    // A path in lpstrFile gives both the folder and the name; "C:\x.txt" gives "C:\". If that
    // folder is absent, the name is kept and the search falls back to lpstrInitialDir, then the
    // current directory, then "C:\".
    if (!given.empty() && given.find('\\') != std::string::npos) {
        size_t slash = given.find_last_of('\\');
        *name = given.substr(slash + 1);
        std::string folder = given.substr(0, slash == 2 ? 3 : slash);
        if (IsFolder(folder))
            return folder;
    } else {
        *name = given;
    }
    if (r.lpstrInitialDir && IsFolder(r.lpstrInitialDir))
        return r.lpstrInitialDir;
    char current[MAX_PATH];
    DWORD length = GetCurrentDirectory(sizeof current, current);
    return length && length < sizeof current ? std::string(current, length) : std::string("C:\\");
}

INT_PTR OpenProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Before WM_INITDIALOG no property is set, so d is null; WM_COMMAND checks for that.
    auto* d = static_cast<OpenDialog*>(GetProp(dialog, kStateProperty));
    switch (message) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<OpenDialog*>(lparam);
        SetProp(dialog, kStateProperty, d);
        MakeControls(dialog, *d);
        std::string name;
        // Controls, folder, layout and list are all set before the hook is made, so its
        // CDN_INITDONE sees a complete dialog.
        d->folder = Normalised(InitialFolder(*d->request, &name));
        SetDlgItemText(dialog, kOpenFileNameId, name.c_str());
        Layout(dialog);
        FillFolders(dialog, *d);
        FillList(dialog, *d);
        if ((d->request->Flags & OFN_ENABLEHOOK) && !MakeHook(dialog, *d)) {
            // A -1 result is reported by RunFileDialog as CDERR_DIALOGFAILURE, since a hook was
            // asked for.
            EndDialog(dialog, -1);
            return FALSE;
        }
        Notify(dialog, *d, CDN_INITDONE);
        Notify(dialog, *d, CDN_FOLDERCHANGE);
        SetFocus(GetDlgItem(dialog, kOpenFileNameId));
        // FALSE, because focus has already been put in the name box.
        return FALSE;
    }
    case WM_SIZE:
        Layout(dialog);
        return TRUE;
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = kItemHeight;
        return TRUE;
    case WM_DRAWITEM:
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_COMMAND: {
        if (!d)
            return FALSE;
        int id = LOWORD(wparam), code = HIWORD(wparam);
        if (id == IDOK && code == BN_CLICKED)
            OnOpen(dialog, *d);
        else if (id == IDCANCEL && code == BN_CLICKED)
            EndDialog(dialog, IDCANCEL);
        else if (id == kOpenFileUpId && code == BN_CLICKED)
            Up(dialog, *d);
        else if (id == kOpenFileListId && (code == LBN_SELCHANGE || code == LBN_DBLCLK))
            OnListChange(dialog, *d, code == LBN_DBLCLK);
        else if (id == kOpenFileTypeId && code == CBN_SELCHANGE) {
            auto chosen = SendMessage(GetDlgItem(dialog, kOpenFileTypeId), CB_GETCURSEL, 0, 0);
            // Choosing a type drops any typed wildcard, so the new filter takes effect.
            d->filter = chosen == CB_ERR ? 0 : static_cast<size_t>(chosen);
            d->typed_pattern.clear();
            FillList(dialog, *d);
            Notify(dialog, *d, CDN_TYPECHANGE);
        } else if (id == kOpenFileFolderId && code == CBN_SELCHANGE) {
            HWND box = GetDlgItem(dialog, kOpenFileFolderId);
            auto chosen = SendMessage(box, CB_GETCURSEL, 0, 0);
            char folder[MAX_PATH] = "";
            // An entry too long for the buffer is ignored rather than cut.
            if (chosen != CB_ERR && SendMessage(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0) < MAX_PATH) {
                SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(folder));
                Enter(dialog, *d, folder);
            }
        }
        return TRUE;
    }
    case WM_NCDESTROY:
        // Only the property goes here; the OpenDialog belongs to RunFileDialog.
        RemoveProp(dialog, kStateProperty);
        return FALSE;
    default:
        return FALSE;
    }
}

// The request's own faults, found before anything shows; 0 when it may run.
DWORD Check(const OPENFILENAME* r)
{
    // Faults are tested in order, and the first one found is reported. The template is looked up
    // here as well as in MakeHook.
    if (!r || r->lStructSize != sizeof(OPENFILENAME))
        return CDERR_STRUCTSIZE;
    if (!r->lpstrFile || r->nMaxFile == 0)
        return CDERR_INITIALIZATION;
    if ((r->Flags & OFN_ENABLEHOOK) && !r->lpfnHook)
        return CDERR_NOHOOK;
    if ((r->Flags & OFN_ENABLETEMPLATE) && !user::FindDialogTemplate(r->hInstance, r->lpTemplateName))
        return CDERR_FINDRESFAILURE;
    return 0;
}

// Copies the result into the request's buffers; false with FNERR_BUFFERTOOSMALL when it does not fit.
bool Deliver(OpenDialog& d)
{
    OPENFILENAME& r = *d.request;
    // When the result does not fit, the first two bytes of lpstrFile receive the size needed,
    // capped at 0xFFFF. A buffer shorter than two characters gets nothing.
    if (d.result.size() > r.nMaxFile) {
        if (r.nMaxFile >= 2) {
            WORD needed = static_cast<WORD>(std::min<size_t>(d.result.size(), 0xFFFF));
            std::memcpy(r.lpstrFile, &needed, sizeof needed);
        }
        user::SetCommonDialogError(FNERR_BUFFERTOOSMALL);
        return false;
    }
    // The size includes the final NULs, so a 10-character single path needs nMaxFile of at least
    // 11.
    std::memcpy(r.lpstrFile, d.result.data(), d.result.size());
    if (r.lpstrFileTitle && r.nMaxFileTitle) {
        // The title is cut to fit and always terminated.
        size_t n = std::min<size_t>(d.title.size(), r.nMaxFileTitle - 1);
        std::memcpy(r.lpstrFileTitle, d.title.data(), n);
        r.lpstrFileTitle[n] = '\0';
    }
    // The filter the user left selected is reported back, one-based.
    r.nFilterIndex = static_cast<DWORD>(d.filter + 1);
    return true;
}

} // namespace

namespace {

BOOL RunFileDialog(OPENFILENAME* request, bool save)
{
    if (DWORD error = Check(request)) {
        user::SetCommonDialogError(error);
        return FALSE;
    }
    OpenDialog d;
    d.request = request;
    d.save = save;
    d.filters = ReadFilters(request->lpstrFilter);
    // An nFilterIndex of 0, or past the list, keeps the first filter.
    if (request->nFilterIndex > 0 && request->nFilterIndex <= d.filters.size())
        d.filter = request->nFilterIndex - 1;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER |
                  ((request->Flags & OFN_ENABLESIZING) ? WS_THICKFRAME : 0);
    // The template's size is in dialog units of the default font (6 x 13 pixels).
    DIALOGTEMPLATE dialog{kDialogTemplateMark, style, 0, 0, 0, static_cast<short>(kOpenFileWidth * 4 / 6),
                          static_cast<short>(kOpenFileHeight * 8 / 13),
                          request->lpstrTitle ? request->lpstrTitle : save ? kDefaultSaveTitle : kDefaultTitle,
                          nullptr, 0, nullptr, 0};
    // The error is cleared first, so a cancel leaves no earlier error behind.
    user::SetCommonDialogError(0);
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialog, request->hwndOwner, OpenProc, reinterpret_cast<LPARAM>(&d));
    // A negative result means the dialog never ran normally. It is blamed on the hook when one was
    // asked for.
    if (result < 0) {
        user::SetCommonDialogError(request->Flags & OFN_ENABLEHOOK ? CDERR_DIALOGFAILURE : CDERR_INITIALIZATION);
        return FALSE;
    }
    // Cancel returns FALSE with error 0. OK returns TRUE only when Deliver fits the result.
    return result == IDOK && Deliver(d) ? TRUE : FALSE;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME* request) { return RunFileDialog(request, false); }

BOOL GetSaveFileName(OPENFILENAME* request) { return RunFileDialog(request, true); }

} // namespace win
