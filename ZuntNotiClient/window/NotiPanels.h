#pragma once

// What the main window asks of the windows it owns but does not draw itself: the HTML dialogs,
// the login, box tree and comment panels, the billboard, the mini bar, the options sheet and the
// update check. Each is an interface here, so that the main window builds and runs before these
// pieces exist; a piece plugs its class in through NotiPanelFactory. The stand-ins
// (NotiStandIns.h) answer until then and record what they were asked.

#include <platform/base/Types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMyMainWindow;

// Kinds of HTML dialogs.
enum class HtmlKind : int {
    NewPost = 0,
    ScrapForm = 1,
    Blog = 2,
    SignIn = 3,
    BoxSelector = 4,
    Comments = 5,
    Notice = 6,
    CreateBox = 7,
};

class IHtmlDialog {
public:
    virtual ~IHtmlDialog() = default;
    // Top-level (owner the desktop) or, for the notice dialog, a child of parent.
    virtual bool Create(win::HWND parent) = 0;
    virtual win::HWND Window() const = 0;
    // The notification connection is up and the dialog has its start page.
    virtual bool IsReady() const = 0;
    virtual void SetStartAddress(const std::string& address) = 0;
    virtual void SetStartPageFlag() = 0;
    virtual void NavigateOnce() = 0;
    virtual void Navigate(const std::string& address) = 0;
    // Centred when hidden, navigated once, shown, focused, to the top and the foreground.
    virtual void ShowDialog() = 0;
    virtual void Show(bool visible) = 0;
    // Hidden, account forgotten, blank page.
    virtual void Reset() = 0;
    // Runs once the page is ready.
    virtual void ExecScript(const std::u16string& script) = 0;
    // Opens the path after the service base address in the member's browser, signed in.
    virtual void SubmitLogin(const std::string& path) = 0;
    // The sign-in dialog's part of the web sign-in; its page flow ends in OnWebLoginDone.
    virtual void LoginWithAccount(const std::string& member, const std::string& password) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetSize(int width, int height) = 0;
    // WM_CLOSE to the confirmation box open in the dialog, if any.
    virtual void CloseConfirmBox() = 0;
    virtual void AddBoxList(long box, const std::string& name) = 0;
    // The box the create-box form made, for the form that asked for it.
    virtual void CallPageSetInfo(long first, long second, const std::string& text) { (void)first, (void)second, (void)text; }
    virtual void ClearStartPageFlag() {}
};

class ILoginPanel {
public:
    virtual ~ILoginPanel() = default;
    virtual bool Create(CMyMainWindow* main) = 0;
    virtual void Show(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool Login() = 0;
    virtual void LoginWithSaved() = 0;
    virtual void ShowLoginError(int code) = 0;
    virtual void ResetPassword() = 0;
};

struct BoxRecord {
    std::string title;
    long owner = 0;
};

class IBoxPanel {
public:
    virtual ~IBoxPanel() = default;
    virtual bool Create(win::HWND parent) = 0;
    virtual void Show(bool visible) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void AddBox(long parent, long box, const std::string& title, long owner, long flag) = 0;
    virtual void RemoveEmptyTexts() = 0;
    virtual void SetBoxState(long box, int state) = 0;
    virtual void SetGroupEntry(long group, const std::string& name, int index) = 0;
    virtual void SetBoxEntry(long box, const std::string& name, int index) = 0;
    virtual void SortTopLevel() = 0;
    virtual void RemoveBox(long box, long parent) = 0;
    virtual std::optional<long> FindItem(long box) = 0;
    virtual std::optional<BoxRecord> LookupItem(long box) = 0;
    virtual std::optional<BoxRecord> GetBoxItem(long box) = 0;
    virtual void SetNewMark(long box, bool mark) = 0;
    virtual void Clear() = 0;
    // A group ("G" + number) is an entry of its own beside the box of the same number.
    virtual void RemoveGroup(long group) { RemoveBox(group, 0); }
    // For the billboard: the owner of a linked box (0: none), its title, the boxes marked new.
    virtual long FindBox(long) { return 0; }
    virtual std::string GetBoxName(long) { return "준트이름 얻어오기 실패"; }
    virtual std::vector<long> MarkedBoxes() { return {}; }
};

class IBoardWindow {
public:
    virtual ~IBoardWindow() = default;
    virtual bool Create(CMyMainWindow* main) = 0;
    virtual win::HWND Window() const = 0;
    virtual void Show(int show_command) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool StaysOnTop() const = 0;
    virtual bool LookupBox(long box) = 0;
    virtual void AddItem(long number, const std::string& text, long box, const std::string& title, long count,
                         const std::string& a, const std::string& b, const std::string& c) = 0;
    virtual void RemoveBox(long box) = 0;
    virtual void SetBoxTitle(long box, const std::string& title) = 0;
    virtual void OpenNewPost(long box, long owner, const std::string& title, long poster) = 0;
    virtual void ClearBoxes() = 0;
};

class ICommentPanel {
public:
    virtual ~ICommentPanel() = default;
    virtual bool Create(win::HWND parent) = 0;
    virtual void Show(bool visible) = 0;
    virtual void NavigateOnce() = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual IHtmlDialog& Dialog() = 0; // its kind-5 dialog
};

class IMiniBar {
public:
    virtual ~IMiniBar() = default;
    virtual bool Create(CMyMainWindow* main) = 0;
    virtual bool Exists() const = 0;
    virtual void Show(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    // The foreground watcher's state (2: idle while a menu or a sheet is open).
    virtual int WatchState() const = 0;
    virtual void SetWatchState(int state) = 0;
    virtual void Command(int id, win::LPARAM lparam) = 0;
};

class IOptionsSheet {
public:
    virtual ~IOptionsSheet() = default;
    // Modal; true when it ended with OK.
    virtual bool Run(CMyMainWindow* main) = 0;
    // While Run's sheet is open: brings it to the front and gives it the focus.
    virtual void ShowOpen() {}
};

class IUpdateCheck {
public:
    virtual ~IUpdateCheck() = default;
    virtual void Run(CMyMainWindow* main) = 0;
};

// How the main window makes each part. A member left empty gets the stand-in.
struct NotiPanelFactory {
    std::function<std::unique_ptr<IHtmlDialog>(HtmlKind, CMyMainWindow*)> html;
    std::function<std::unique_ptr<ILoginPanel>()> login;
    std::function<std::unique_ptr<IBoxPanel>()> boxes;
    std::function<std::unique_ptr<IBoardWindow>()> board;
    std::function<std::unique_ptr<ICommentPanel>()> comments;
    std::function<std::unique_ptr<IMiniBar>()> mini_bar;
    std::function<std::unique_ptr<IOptionsSheet>()> options;
    std::function<std::unique_ptr<IUpdateCheck>()> update;
};

// The factory the next main window uses (set before it is constructed).
NotiPanelFactory& PanelFactory();
