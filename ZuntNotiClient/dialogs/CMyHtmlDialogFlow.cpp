// What each kind of dialog does when its browser finishes a document: the posting forms become
// ready and ask their finished-post questions, the blog form resizes, the notice board keeps its
// links inside itself, and the hidden sign-in page carries the web sign-in to its end.

#include "CMyHtmlDialog.h"

#include "PageText.h"

#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/base/Text.h>
#include <platform/web/HtmlDocument.h>

using namespace win;

namespace {

constexpr char kQuestionCaption[] = "내 준트에 담기 확인";
constexpr char kPostDoneQuestion[] = "\n    성공적으로 담았습니다.\n   확인하러 가시겠습니까?";
constexpr char kWeaveDoneQuestion[] = "이벤트에 참여하셨습니다.\n확인하러 가시겠습니까?";
constexpr char kServiceIdCookie[] = "SYS_USER_ID";
constexpr char kNoticeLinksScript[] =
    "var oCol = document.all.tags('A'); if( oCol ) for( i = 0; i < oCol.length; i++ ) oCol(i).target = '_self';";

} // namespace

void CMyHtmlDialog::OnBeforeNavigate(const std::string& url, bool top_level, bool* cancel)
{
    if (top_level && url.find("javascript:") == std::string::npos)
        m_page_ready = false;
    if (m_kind == HtmlKind::Notice)
        NoticeBeforeNavigate(url, cancel);
}

void CMyHtmlDialog::NoticeBeforeNavigate(const std::string& url, bool* cancel)
{
    if (IsServicePage(url, "/boxitem/jini.do") || url == "about:blank" || url == m_start_page)
        return;
    std::string rest = url;
    const std::string base = ServiceBase();
    for (std::size_t at; !base.empty() && (at = rest.find(base)) != std::string::npos;)
        rest.erase(at, base.size());
    if (m_main)
        m_main->OpenWithLogin(CMisc::URLEncode(rest));
    *cancel = true;
}

void CMyHtmlDialog::OnDocumentComplete(const std::string& url, bool top_level)
{
    switch (m_kind) {
    case HtmlKind::NewPost:
    case HtmlKind::ScrapForm:
        PostingFormComplete(url);
        break;
    case HtmlKind::Blog:
        BlogFormComplete(url);
        break;
    case HtmlKind::SignIn:
        // A frame of the sign-in pages finishing says nothing about the sign-in.
        if (top_level)
            SignInComplete(url);
        break;
    case HtmlKind::BoxSelector:
        if (IsServicePage(url, "/myzunt/box.do"))
            m_page_ready = true;
        break;
    case HtmlKind::Notice:
        if (top_level)
            NoticeComplete(url);
        break;
    default:
        break;
    }
}

void CMyHtmlDialog::PostingFormComplete(const std::string& url)
{
    if (IsServicePage(url, "/boxitem/post.do"))
        m_page_ready = true;
    if (IsServicePage(url, "/boxitem/board/weaveDone.vm")) {
        if (m_main)
            m_main->OnPostStored(m_kind);
        Show(false);
        AskAndOpen(kWeaveDoneQuestion, false, false);
        m_content = false;
        AfterQuestion();
    }
    if (IsServicePage(url, "/boxitem/board/postDone.vm")) {
        if (m_main)
            m_main->OnPostStored(m_kind);
        Show(false);
        AskAndOpen(kPostDoneQuestion, true, true);
        m_content = false;
        AfterQuestion();
    }
}

// The done pages carry, as their body text, the address of what was stored. It is opened only
// when it is one of the service's: a page that could put another site's address there would
// otherwise have the member's sign-in sent along to it.
void CMyHtmlDialog::AskAndOpen(const std::string& question, bool keep_open_box, bool count_usage)
{
    const std::string address = BodyText();
    if (Ask(question, kQuestionCaption, keep_open_box) != IDYES)
        return;
    if (!PageText::SameOrigin(address, ServiceBase()))
        return;
    if (m_main)
        m_main->OpenWithLogin(address);
    if (count_usage)
        UsageCounters::Count(59);
}

std::string CMyHtmlDialog::BodyText()
{
    if (!Browser())
        return {};
    HtmlDocument document(Browser());
    HtmlElement body;
    std::string text;
    if (FAILED(document.Body(&body)) || body.IsNull() || FAILED(body.InnerText(&text)))
        return {};
    return PageText::TrimEnd(text);
}

void CMyHtmlDialog::BlogFormComplete(const std::string& url)
{
    const auto address = PageText::ParseAddress(url);
    const bool form = address && IsServicePage(url, "/boxitem/rss.do") &&
                      PageText::QueryValue(*address, "action") == std::optional<std::string>("createZSForm");
    if (!form)
        m_page_ready = true;
    if (IsServicePage(url, "/boxitem/rss/RSSDone.vm"))
        ResizeClient(360, 216, false, false);
    else
        SetSize(564, 234);
    RECT window{}, work{};
    GetWindowRect(m_hWnd, &window);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int w = window.right - window.left, h = window.bottom - window.top;
    SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMyHtmlDialog::NoticeComplete(const std::string& url)
{
    if (url != "about:blank" && Browser())
        fw::HtmlDialog::ExecScript(kNoticeLinksScript);
}

void CMyHtmlDialog::SignInComplete(const std::string& url)
{
    m_page_ready = true;
    if (m_start_flag)
        return;
    const CServiceEndpoints endpoints = CServiceEndpoints::Load();
    if (IsServicePage(url, "/user/zslogin.vm")) {
        if (auto text = ToUtf16(PageText::SetAccountCall(m_member, m_password, "")))
            ExecScript(*text);
        ExecScript(u"SubmitForm();");
        return;
    }
    if (IsServicePage(url, "/user/zslogin_ok.vm")) {
        m_start_flag = true;
        nlohmann::json cookies;
        if (!Browser() || FAILED(Browser()->ExecScript("document.cookie", &cookies)) || !cookies.is_string()) {
            // No document to read: nothing tells whom the page signed in.
            m_start_flag = false;
            if (m_main)
                m_main->Logout();
            return;
        }
        std::optional<std::string> service_id = PageText::CookieValue(cookies.get<std::string>(), kServiceIdCookie);
        // A member the service gave no number yet has no box yet, like a number starting with 0.
        if (!service_id || service_id->empty())
            service_id = "0";
        // Parked on the form page; its completion stops at the signed-in flag.
        Navigate(endpoints.serviceBase + "/user/zslogin.vm");
        if (!m_main)
            return;
        if ((*service_id)[0] == '0') {
            m_main->OnWebLoginDone(*service_id, true);
            m_main->ShowCreateBoxDialog(this);
            const CRecvPacket packet(noti::NP_LOGIN, 4, 0);
            m_main->OnServerLoginOk(&packet, true);
            return;
        }
        m_main->OnWebLoginDone(*service_id, false);
        return;
    }
    if (url == "about:blank" || PageText::IsPage(url, endpoints.signInServer, "/servlets/LoginServlet"))
        return;
    if (m_main)
        m_main->Logout();
}
