#pragma once

// The notifier's HTML dialog: one class for the eight kinds of service page it shows (posting
// forms, blog form, the hidden sign-in page, box selector, comment list, notice board, box
// creation). The kind, fixed at construction, decides the window, the start page and how the
// finished documents are read (CMyHtmlDialogFlow.cpp).
//
// Program to page: script texts wait in a queue until the page is ready (it called Init, or its
// address was recognised), then run in order. The texts waiting take at most
// kMaxQueuedScriptBytes: scraps arrive as large as a page's markup, as often as the member clips,
// and a page that never calls Init must not keep them all. Page to program: window.external, answered only
// for the top document of the service's own origin; a frame or another site gets nothing.

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/HtmlDialog.h>

#include <deque>
#include <memory>
#include <string>

class CMyMessageDlg;
class CMyMainWindow;
class CHtmlDialogExternal;

class CMyHtmlDialog : public fw::HtmlDialog, public IHtmlDialog {
public:
    static constexpr int kPopupTemplate = 103;
    static constexpr int kChildTemplate = 456;
    static constexpr int kCommentStrip = 26;
    // Of UTF-16 text waiting for the page: room for three scraps of a large page.
    static constexpr std::size_t kMaxQueuedScriptBytes = 32u << 20;

    // parent: the comment panel's window for kind 5, else ignored (the owner is the desktop,
    // or the main window for the notice board).
    CMyHtmlDialog(HtmlKind kind, CMyMainWindow* main);
    ~CMyHtmlDialog() override;

    HtmlKind Kind() const { return m_kind; }
    void SetOwner(CMyMainWindow* main) { m_main = main; }

    // IHtmlDialog
    bool Create(win::HWND parent) override;
    win::HWND Window() const override { return m_hWnd; }
    bool IsReady() const override;
    void SetStartAddress(const std::string& address) override { m_start_page = address; }
    void SetStartPageFlag() override { m_start_flag = true; }
    void ClearStartPageFlag() override { m_start_flag = false; }
    void NavigateOnce() override;
    void Navigate(const std::string& address) override;
    void ShowDialog() override;
    void Show(bool visible) override;
    void Reset() override;
    void ExecScript(const std::u16string& script) override;
    void SubmitLogin(const std::string& address) override;
    void LoginWithAccount(const std::string& member, const std::string& password) override;
    void SetClientSize(int width, int height) override;
    void SetSize(int width, int height) override;
    void CloseConfirmBox() override;
    void AddBoxList(long box, const std::string& name) override;
    void CallPageSetInfo(long first, long second, const std::string& text) override;

    // The page bridge, window.external's methods.
    void PageInit();
    void PageCloseWindow();
    void PageOpenNewWindow(const std::string& address);
    void PageOpenPopupWindow(const std::string& zunt_id, const std::string& select_name);
    void PageAddBoxItem(long box, const std::string& name);
    void PageOpenJoinForm();
    void PageSetZuntInfo(long first, long second, const std::string& text);
    void PageResizeWindow(int width, int height);

    // State, for the main window and tests.
    bool PageReady() const { return m_page_ready; }
    bool HasContent() const { return m_content; }
    bool ReloadPending() const { return m_reload_pending; }
    std::size_t QueuedScripts() const { return m_queue.size(); }
    std::size_t QueuedScriptBytes() const { return m_queued_bytes; }
    const std::string& StartPage() const { return m_start_page; }
    const CMyMessageDlg* OpenConfirmBox() const { return m_confirm; }

protected:
    win::BOOL OnInitDialog() override;
    void OnCancel() override { OnClose(); }
    void OnOK() override {}
    void OnClose() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void OnBeforeNavigate(const std::string& url, bool top_level, bool* cancel) override;
    void OnDocumentComplete(const std::string& url, bool top_level) override;
    bool CanAccessExternal(const std::string& url, bool top_level) override;
    void OnWindowSetWidth(long width) override;
    void OnWindowSetHeight(long height) override;
    // Asks a question of the finished-post pages or the close question: the box's result.
    virtual int Ask(const std::string& text, const std::string& caption, bool keep_open_box);

private:
    // The page flow by kind (CMyHtmlDialogFlow.cpp).
    void PostingFormComplete(const std::string& url);
    void BlogFormComplete(const std::string& url);
    void SignInComplete(const std::string& url);
    void NoticeComplete(const std::string& url);
    void AskAndOpen(const std::string& question, bool keep_open_box, bool count_usage);
    std::string BodyText();
    std::string ServiceBase() const;
    bool IsServicePage(const std::string& url, const char* path) const;
    void NoticeBeforeNavigate(const std::string& url, bool* cancel);

    void RunQueue();
    void Raise();
    void AfterQuestion();
    void ClearAndReload();
    void ApplyKindLayout();
    void ResizeClient(long width, long height, bool keep_width, bool keep_height);

    HtmlKind m_kind;
    CMyMessageDlg* m_confirm = nullptr;
    bool m_start_flag = false;
    bool m_page_ready = false;
    bool m_content = false;
    bool m_reload_pending = false;
    // While a question of the dialog is open, what arrives (a scrap and its showing) waits for
    // the answer, so that the question stays above the dialog and is answered about what it
    // asked.
    int m_questions = 0;
    bool m_show_after_question = false;
    std::string m_member;
    std::string m_password;
    std::string m_start_page;
    std::deque<std::u16string> m_queue;
    std::size_t m_queued_bytes = 0;
    CMyMainWindow* m_main;
    CHtmlDialogExternal* m_external = nullptr;
};

// The kinds as the main window makes them (NotiPanelFactory::html).
std::unique_ptr<IHtmlDialog> MakeHtmlDialog(HtmlKind kind, CMyMainWindow* main);
