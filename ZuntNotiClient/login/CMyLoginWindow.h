#pragma once

// The login panel: the skinned child of the main window where the member types the member ID and
// password, picks the portal site and ticks automatic sign-in. Its login signs in on the web and
// hands the account to the hidden sign-in dialog; it also shows the sign-in failures of the whole
// notifier. UI thread only.
//
// Chosen here: the sealed password ("Data") is written only when automatic sign-in is ticked and
// the web sign-in accepted the account, so a mistyped or unwanted password is never kept, and a
// login with the box unticked removes the one kept before; and one login runs at a time, whether
// it comes from the button, Enter, WMZ_LOGIN or the automatic start (a second one while the first
// runs, or while its message box is open, does nothing).

#include <ZuntNotiClient/panels/CMyEdit.h>
#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/Wnd.h>
#include <platform/gdiplus/Gdiplus.h>
#include <shared/skin/CPngCheckButton.h>

#include <array>
#include <memory>
#include <string>

class CMyMainWindow;

// The three portal sites: domain texts under the settings key ("LoginSiteDomain0" to 2), with
// defaults of our own.
struct LoginSites {
    static constexpr int kCount = 3;
    std::array<std::string, kCount> domains;
    static LoginSites Load();
    // The index whose domain text is `text`, 0 when none is.
    int IndexOf(const std::string& text) const;
    // What the web sign-in gets: the ID as typed for site 0, "@" and the domain appended otherwise.
    std::string MemberFor(const std::string& typed, int site) const;
    // The second line of the failure message, built from the first two domains.
    std::string DomainHint() const;
};

class CMyLoginWindow : public fw::Wnd, public ILoginPanel {
public:
    enum Control : win::UINT {
        kSiteField = 1138,
        kMemberField = 1121,
        kPasswordField = 1122,
        kSiteMenuButton = 2040,
        kAutoLoginCheck = 1124,
        kLoginButton = 1125,
        kFindButton = 1126,
        kJoinButton = 2027,
        kFirstSite = 32802, // 32802 to 32804: sites 0 to 2
    };
    static constexpr win::UINT kBackgroundPng = 3103;
    static constexpr int kMemberLimit = 20;
    static constexpr int kPasswordLimit = 15;
    static constexpr const char* kWindowName = "MyLoginWindow";
    static constexpr const char* kClassName = "ZuntLoginWindow";
    static constexpr const char* kCaption = "준트 알림이";
    static constexpr const char* kErrorCaption = "안내";
    static constexpr int kNoServerAnswer = 1229;
    // Told when the web sign-in's deadline (CMisc::SignInDeadline) runs out.
    static constexpr const char* kSignInDeadlineText =
        "\n로그인 서버가 정해진 시간 안에 답하지 않아 로그인을 멈추었습니다.\n잠시 후 다시 시도해 주세요.";

    CMyLoginWindow();
    ~CMyLoginWindow() override;

    // ILoginPanel.
    bool Create(CMyMainWindow* main) override;
    void Show(bool visible) override;
    bool IsVisible() const override;
    bool Login() override;
    void LoginWithSaved() override;
    void ShowLoginError(int code) override;
    void ResetPassword() override;

    bool LoginRunning() const { return m_running; }
    const std::string& LastMember() const { return m_member; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    // Shows a skinned message box and gives its answer; tests replace it.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, int button_set, int kind,
                               bool enter_accepted);
    // Opens a path on the service host in the member's browser.
    virtual void OpenServicePage(const std::string& path);

private:
    enum class SignIn { Accepted, Refused, TimedOut, Ended };
    // The web sign-in of m_member, bounded by its deadline, the panel answering meanwhile.
    SignIn WebSignIn();
    win::BOOL OnCommand(win::UINT id);
    void OnChar(win::WPARAM key);
    void OnPaint();
    void ShowSiteMenu();
    void SetSite(int site);
    std::string FieldText(win::UINT id) const;
    void ShowLoginButton(bool shown);
    void Focus(win::UINT id);

    CMyMainWindow* m_main = nullptr;
    LoginSites m_sites;
    std::string m_member;
    std::string m_password;
    bool m_running = false;
    win::Gdiplus::Bitmap* m_background = nullptr;
    win::HFONT m_font = nullptr;
    std::unique_ptr<CPngButton> m_site_menu;
    std::unique_ptr<CPngCheckButton> m_auto_login;
    std::unique_ptr<CPngButton> m_login;
    std::unique_ptr<CPngButton> m_find;
    std::unique_ptr<CPngButton> m_join;
    std::array<std::unique_ptr<CMyEdit>, 3> m_fields;
};

std::unique_ptr<ILoginPanel> MakeLoginWindow();
