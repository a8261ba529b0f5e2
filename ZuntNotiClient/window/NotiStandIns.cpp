/*
 * Implements the small panel classes the main window gets when a NotiPanelFactory member is left
 * empty. Each one writes every request as a "Part.Request arguments" line into the one vector from
 * StandInLog, and keeps only the state the main window reads back. Tests steer them through the
 * file-scope values set by SetStandInLoginEntries, SetStandInOptionsResult and
 * SetStandInDialogsReady, which every instance reads at call time, so a change also reaches
 * objects made earlier. The login panel's SignIn calls CMisc::WebLogin, stores the account on the
 * main window and hands it to the sign-in dialog, whose LoginWithAccount calls OnWebLoginDone
 * straight back, all within the one call.
 */
#include "NotiStandIns.h"

#include "CMyMainWindow.h"

#include <ZuntNotiClient/connection/CMisc.h>

#include <map>

using namespace win;

namespace {

// The entries Login signs in with; they stay empty until SetStandInLoginEntries, and an empty
// member makes SignIn fail without a web call.
std::string g_member;
std::string g_password;
// The answer of every options sheet's Run; it starts false, so a sheet reports a cancel unless a
// test sets it.
bool g_options_ok = false;
// When true, IsReady answers true for every HTML dialog, whatever its start address or the
// connection.
bool g_dialogs_ready = false;

// Entries are appended in call order across all parts, so a test can check the order of requests;
// nothing here clears the log.
void Log(const std::string& entry) { StandInLog().push_back(entry); }
// Also used for bools, which print as 0 or 1: Show(true) logs "Show 1".
std::string N(long value) { return std::to_string(value); }

class StandInHtmlDialog : public IHtmlDialog {
public:
    // main may be null, as for the comment panel's dialog; such a dialog is ready only through
    // g_dialogs_ready, and its LoginWithAccount reports nothing.
    StandInHtmlDialog(HtmlKind kind, CMyMainWindow* main) : m_kind(kind), m_main(main) {}
    bool Create(HWND) override { return true; }
    HWND Window() const override { return nullptr; }
    // With g_dialogs_ready false, a dialog needs both a start (an address, or a sign-in through
    // LoginWithAccount) since its last Reset and a main window whose notification connection is
    // up.
    bool IsReady() const override { return g_dialogs_ready || (m_has_start && m_main && m_main->NotiConnected()); }
    void SetStartAddress(const std::string& address) override
    {
        m_has_start = true;
        Log(Name() + ".SetStartAddress " + address);
    }
    void SetStartPageFlag() override { Log(Name() + ".SetStartPageFlag"); }
    void NavigateOnce() override { Log(Name() + ".NavigateOnce"); }
    void Navigate(const std::string& address) override { Log(Name() + ".Navigate " + address); }
    void ShowDialog() override { Log(Name() + ".ShowDialog"); }
    void Show(bool visible) override { Log(Name() + ".Show " + N(visible)); }
    void Reset() override
    {
        // Clearing the start makes IsReady false again until a new address or sign-in, unless
        // readiness is forced.
        m_has_start = false;
        Log(Name() + ".Reset");
    }
    // Only the script's length in UTF-16 code units goes into the log, not its text.
    void ExecScript(const std::u16string& script) override { Log(Name() + ".ExecScript " + N(long(script.size()))); }
    void SubmitLogin(const std::string& path) override { Log(Name() + ".SubmitLogin " + path); }
    // The password is taken but never written to the log.
    void LoginWithAccount(const std::string& member, const std::string&) override
    {
        Log(Name() + ".LoginWithAccount " + member);
        m_has_start = true; // the sign-in dialog's page is the sign-in page it was sent to
        // The page flow is still to come: the web sign-in counts as done, with the member ID
        // standing in for the service ID text the sign-in page would give.
        if (m_main)
            m_main->OnWebLoginDone(member, false);
    }
    void SetClientSize(int width, int height) override { Log(Name() + ".SetClientSize " + N(width) + "x" + N(height)); }
    // Only stores the size, without a log entry, unlike SetClientSize.
    void SetSize(int width, int height) override { m_size = N(width) + "x" + N(height); }
    void CloseConfirmBox() override { Log(Name() + ".CloseConfirmBox"); }
    void AddBoxList(long box, const std::string& name) override { Log(Name() + ".AddBoxList " + N(box) + " " + name); }

private:
    // For example HtmlKind::SignIn (3) logs as "Html3".
    std::string Name() const { return "Html" + N(static_cast<int>(m_kind)); }
    HtmlKind m_kind;
    CMyMainWindow* m_main;
    bool m_has_start = false;
    std::string m_size;
};

class StandInLoginPanel : public ILoginPanel {
public:
    // Create must come before Login or LoginWithSaved, which use m_main without a check.
    bool Create(CMyMainWindow* main) override
    {
        m_main = main;
        return true;
    }
    void Show(bool visible) override
    {
        m_visible = visible;
        Log(std::string("Login.Show ") + N(visible));
    }
    bool IsVisible() const override { return m_visible; }
    bool Login() override
    {
        Log("Login.Login");
        return SignIn(g_member, g_password);
    }
    void LoginWithSaved() override
    {
        Log("Login.LoginWithSaved");
        // The result is dropped; the outcome shows only in the main window's stored account and
        // the sign-in dialog's log.
        SignIn(m_main->StoredMember(), m_main->StoredPassword());
    }
    void ShowLoginError(int code) override { Log("Login.ShowLoginError " + N(code)); }
    void ResetPassword() override
    {
        Log("Login.ResetPassword");
        // Hides by the flag only, so no "Login.Show" entry is written.
        m_visible = false;
    }

private:
    // CheckUpdate runs even when the member is empty. The account is stored before
    // LoginWithAccount because that call reaches OnWebLoginDone at once, which may read the stored
    // account.
    bool SignIn(std::string member, std::string password)
    {
        m_main->CheckUpdate(); // every sign-in checks for updates first
        if (member.empty() || !CMisc::WebLogin(member, password))
            return false;
        m_main->SetStoredAccount(member, password);
        m_main->SignInDialog().LoginWithAccount(member, password);
        return true;
    }
    CMyMainWindow* m_main = nullptr;
    bool m_visible = false;
};

class StandInBoxPanel : public IBoxPanel {
public:
    bool Create(HWND) override { return true; }
    void Show(bool visible) override { Log("Box.Show " + N(visible)); }
    void SetSize(int, int) override {}
    void AddBox(long parent, long box, const std::string& title, long owner, long flag) override
    {
        // A second AddBox for the same box replaces its record; parent and flag are only logged.
        m_boxes[box] = BoxRecord{title, owner};
        Log("Box.AddBox " + N(parent) + " " + N(box) + " " + title + " " + N(owner) + " " + N(flag));
    }
    void RemoveEmptyTexts() override { Log("Box.RemoveEmptyTexts"); }
    void SetBoxState(long box, int state) override { Log("Box.SetBoxState " + N(box) + " " + N(state)); }
    void SetGroupEntry(long group, const std::string& name, int index) override
    {
        Log("Box.SetGroupEntry " + N(group) + " " + name + " " + N(index));
    }
    void SetBoxEntry(long box, const std::string& name, int index) override
    {
        Log("Box.SetBoxEntry " + N(box) + " " + name + " " + N(index));
    }
    void SortTopLevel() override { Log("Box.SortTopLevel"); }
    void RemoveBox(long box, long parent) override
    {
        // Erasing a box that was never added changes nothing, but the call is still logged.
        m_boxes.erase(box);
        Log("Box.RemoveBox " + N(box) + " " + N(parent));
    }
    std::optional<long> FindItem(long box) override
    {
        // The item found is the box number itself.
        if (m_boxes.count(box))
            return box;
        return std::nullopt;
    }
    std::optional<BoxRecord> LookupItem(long box) override
    {
        auto it = m_boxes.find(box);
        return it == m_boxes.end() ? std::nullopt : std::optional<BoxRecord>(it->second);
    }
    std::optional<BoxRecord> GetBoxItem(long box) override { return LookupItem(box); }
    void SetNewMark(long box, bool mark) override { Log("Box.SetNewMark " + N(box) + " " + N(mark)); }
    void Clear() override
    {
        m_boxes.clear();
        Log("Box.Clear");
    }

private:
    // Box number to title and owner, the only state FindItem, LookupItem and GetBoxItem read.
    // FindBox, GetBoxName and MarkedBoxes keep the interface's defaults.
    std::map<long, BoxRecord> m_boxes;
};

class StandInBoard : public IBoardWindow {
public:
    bool Create(CMyMainWindow*) override { return true; }
    HWND Window() const override { return nullptr; }
    void Show(int show_command) override
    {
        // Any nonzero show command counts as visible; only 0 hides.
        m_visible = show_command != 0;
        Log("Board.Show " + N(show_command));
    }
    bool IsVisible() const override { return m_visible; }
    bool StaysOnTop() const override { return false; }
    // Every nonzero box counts as found; no boxes are kept.
    bool LookupBox(long box) override { return box != 0; }
    void AddItem(long number, const std::string& text, long box, const std::string& title, long count,
                 const std::string& a, const std::string& b, const std::string& c) override
    {
        Log("Board.AddItem " + N(number) + " " + text + " " + N(box) + " " + title + " " + N(count) + " " + a + " " +
            b + " " + c);
    }
    void RemoveBox(long box) override { Log("Board.RemoveBox " + N(box)); }
    void SetBoxTitle(long box, const std::string& title) override { Log("Board.SetBoxTitle " + N(box) + " " + title); }
    void OpenNewPost(long box, long owner, const std::string& title, long poster) override
    {
        Log("Board.OpenNewPost " + N(box) + " " + N(owner) + " " + title + " " + N(poster));
    }
    void ClearBoxes() override { Log("Board.ClearBoxes"); }

private:
    bool m_visible = false;
};

class StandInCommentPanel : public ICommentPanel {
public:
    bool Create(HWND) override { return true; }
    void Show(bool visible) override { Log("Comments.Show " + N(visible)); }
    void NavigateOnce() override { Log("Comments.NavigateOnce"); }
    void SetSize(int, int) override {}
    // Always the same object, owned by the panel and living as long as it does.
    IHtmlDialog& Dialog() override { return *m_dialog; }

private:
    // Made without a main window, so its readiness follows g_dialogs_ready alone.
    std::unique_ptr<IHtmlDialog> m_dialog = MakeStandInHtmlDialog(HtmlKind::Comments, nullptr);
};

class StandInMiniBar : public IMiniBar {
public:
    bool Create(CMyMainWindow*) override { return true; }
    // Always true, so the main window treats the mini bar as present.
    bool Exists() const override { return true; }
    void Show(bool visible) override
    {
        m_visible = visible;
        Log("Mini.Show " + N(visible));
    }
    bool IsVisible() const override { return m_visible; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool Enabled() const override { return m_enabled; }
    int WatchState() const override { return m_watch; }
    void SetWatchState(int state) override { m_watch = state; }
    // lparam goes into the log as a long.
    void Command(int id, LPARAM lparam) override { Log("Mini.Command " + N(id) + " " + N(long(lparam))); }

private:
    bool m_visible = false;
    bool m_enabled = true;
    int m_watch = 0;
};

class StandInOptionsSheet : public IOptionsSheet {
public:
    bool Run(CMyMainWindow*) override
    {
        Log("Options.Run");
        return g_options_ok;
    }
};

class StandInUpdateCheck : public IUpdateCheck {
public:
    void Run(CMyMainWindow*) override { Log("Update.Run"); }
};

} // namespace

// A function-local static: one log for the process, created on first use; tests read and clear it
// through the returned reference.
std::vector<std::string>& StandInLog()
{
    static std::vector<std::string> log;
    return log;
}

void SetStandInLoginEntries(const std::string& member, const std::string& password)
{
    g_member = member;
    g_password = password;
}

void SetStandInOptionsResult(bool ok) { g_options_ok = ok; }
void SetStandInDialogsReady(bool ready) { g_dialogs_ready = ready; }

// main is passed through as given; nullptr is accepted, as the comment panel does.
std::unique_ptr<IHtmlDialog> MakeStandInHtmlDialog(HtmlKind kind, CMyMainWindow* main)
{
    return std::make_unique<StandInHtmlDialog>(kind, main);
}
std::unique_ptr<ILoginPanel> MakeStandInLoginPanel() { return std::make_unique<StandInLoginPanel>(); }
std::unique_ptr<IBoxPanel> MakeStandInBoxPanel() { return std::make_unique<StandInBoxPanel>(); }
std::unique_ptr<IBoardWindow> MakeStandInBoard() { return std::make_unique<StandInBoard>(); }
std::unique_ptr<ICommentPanel> MakeStandInCommentPanel() { return std::make_unique<StandInCommentPanel>(); }
std::unique_ptr<IMiniBar> MakeStandInMiniBar() { return std::make_unique<StandInMiniBar>(); }
std::unique_ptr<IOptionsSheet> MakeStandInOptionsSheet() { return std::make_unique<StandInOptionsSheet>(); }
std::unique_ptr<IUpdateCheck> MakeStandInUpdateCheck() { return std::make_unique<StandInUpdateCheck>(); }

NotiPanelFactory& PanelFactory()
{
    static NotiPanelFactory factory;
    return factory;
}
