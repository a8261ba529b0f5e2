#include <tools/service/ServiceCore.h>

#include <platform/base/Text.h>

#include <cstring>

namespace service {

namespace {

constexpr char kHtml[] = "text/html; charset=euc-kr";

// The servlet's answer: a page that sends the browser on to one address.
std::string RedirectPage(const std::string& address)
{
    return "<html><head><script language=\"javascript\">\nlocation.href = \"" + address +
           "\";\n</script></head>\n<body></body></html>\n";
}

void SignIn(const ServiceOptions& options, ServiceRecord& record, const httplib::Request& req, httplib::Response& res)
{
    // The form carries CP949 bytes; the accounts are written in UTF-8.
    const std::string member = win::FromUtf16Lossy(win::ToUtf16Lossy(req.get_param_value("ID"), win::CP_949));
    const std::string password = req.get_param_value("PASSWD");
    const auto account = options.accounts.find(member);
    const bool accepted = account != options.accounts.end() &&
                          win::Utf8ToCp949(account->second).value_or(account->second) == password;
    record.Add("web_logins", {{"id", member},
                              {"redirect", req.get_param_value("redirect")},
                              {"errorPage", req.get_param_value("errorPage")},
                              {"body", req.body},
                              {"accepted", accepted}});
    res.set_content(RedirectPage(req.get_param_value(accepted ? "redirect" : "errorPage")), kHtml);
}

// A route's pattern that matches exactly the text given.
std::string Literal(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != 0 && std::strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

constexpr char kMemberStyle[] =
    "body{margin:0;font-family:'NanumGothic',sans-serif;background:#f4f8fd;color:#1e2b3c}"
    "header{background:linear-gradient(#4f8fd8,#2f6bb8);color:#fff;padding:24px 40px}"
    "h1{margin:0;font-size:26px}main{padding:20px 40px;font-size:15px;line-height:1.7}"
    ".box{background:#fff;border:1px solid #c9d8ec;border-radius:8px;padding:14px 20px;margin-bottom:12px}"
    ".box b{color:#2f6bb8}";

// The member's own page and the page of the day, where the notifier's badges lead: what the
// demo member's counters count.
std::string MemberPage(const std::string& home, bool today)
{
    const std::string name = Escaped(home);
    const std::string title = today ? name + " - 오늘" : name;
    std::string body = today ? "<div class=\"box\"><b>오늘 새 글</b> 12개: 이웃 준트 &lsquo;바다 사진&rsquo;에 새 글이 "
                               "올라왔습니다.</div><div class=\"box\"><b>오늘 새 댓글</b> 5개: &lsquo;가을 항구 산책&rsquo;에 "
                               "댓글이 달렸습니다.</div><div class=\"box\"><b>오늘 방명록</b> 2개: 바다손님, 등대지기</div>"
                               "<div class=\"box\"><b>오늘 담은 글</b> 1개</div>"
                             : "<div class=\"box\"><b>내 준트</b><br>여행 · 요리 · 사진</div><div class=\"box\">"
                               "<b>방명록</b><br>바다손님: 사진 잘 봤어요!</div>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title><style>" + kMemberStyle +
           "</style></head><body><header><h1>" + title + "</h1><div>" +
           (today ? "오늘 내 준트에 들어온 소식" : "나만의 보관함") + "</div></header><main>" + body +
           "</main></body></html>\n";
}

void Page(httplib::Server& server, const std::string& path, const std::string& text)
{
    server.Get(path, [text](const httplib::Request&, httplib::Response& res) { res.set_content(text, kHtml); });
}

} // namespace

void RegisterWebRoutes(httplib::Server& server, const ServiceOptions& options, ServiceRecord& record)
{
    server.Post("/servlets/LoginServlet", [&options, &record](const httplib::Request& req, httplib::Response& res) {
        SignIn(options, record, req, res);
    });
    server.Get("/user/loginProcess.do", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/user/zslogin.vm");
    });
    // Reached through the servlet with a matching account. The number travels in SYS_USER_ID;
    // the older cookie of a similar name is set too, as the service still sends it.
    server.Get("/user/zslogin_ok.vm", [&options](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "OLD_SYS_USER_ID=7; Path=/");
        // Without a number, one kept from an earlier sign-in is taken away too.
        res.headers.emplace("Set-Cookie", options.serviceNumber >= 0
                                              ? "SYS_USER_ID=" + std::to_string(options.serviceNumber) + "; Path=/"
                                              : std::string("SYS_USER_ID=; Max-Age=0; Path=/"));
        res.set_content("<html><body>signed in</body></html>\n", kHtml);
    });
    // The sign-in form: SetAccount fills it, SubmitForm posts it to the servlet. With an address,
    // the sign-in goes in a hidden frame, whose answer lands on that address instead of the
    // success page, so this page stays; and the address opens in a new window, the member's.
    server.Get("/user/zslogin.vm", [](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = "http://" + req.get_header_value("Host");
        res.set_content(
            "<html><head><script>\n"
            "function SetAccount(id, pw, address) {\n"
            "  var f = document.forms.login; f.ID.value = id; f.PASSWD.value = pw;\n"
            "  var a = address; try { a = decodeURIComponent(address); } catch (e) {}\n"
            "  if (a && !/^https?:/.test(a)) a = '" + origin + "' + a;\n"
            "  f.redirect.value = a ? a : '" + origin + "/user/zslogin_ok.vm';\n"
            "  f.target = address ? 'opened' : '_self';\n"
            "}\n"
            "function SubmitForm() {\n"
            "  var f = document.forms.login; f.submit();\n"
            "  if (f.target != '_self') window.open(f.redirect.value, '_blank');\n"
            "}\n"
            "</script></head><body><form name=login method=post action=\"/servlets/LoginServlet\">"
            "<input type=hidden name=ID><input type=hidden name=PASSWD><input type=hidden name=redirect>"
            "<input type=hidden name=errorPage value=\"" + origin + "/user/zslogin_fail.vm\"></form>"
            "<iframe name=opened style=\"display:none\"></iframe></body></html>\n",
            kHtml);
    });
    Page(server, "/user/zslogin_fail.vm", "<html><body>sign-in failed</body></html>\n");
    // The service's home, where the band's logo button leads (written here in UTF-8).
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>준트</title><style>"
         "body{margin:0;font-family:'NanumGothic',sans-serif;background:#f4f8fd;color:#1e2b3c}"
         "header{background:linear-gradient(#4f8fd8,#2f6bb8);color:#fff;padding:28px 40px}"
         "h1{margin:0;font-size:30px}main{padding:24px 40px;font-size:15px;line-height:1.7}"
         ".box{background:#fff;border:1px solid #c9d8ec;border-radius:8px;padding:16px 20px;margin-bottom:14px}"
         "</style></head><body><header><h1>준트</h1><div>모으고 담는 나만의 보관함</div></header><main>"
         "<div class=\"box\"><b>오늘의 보관함</b><br>새 글 3개, 새 댓글 5개가 있습니다.</div>"
         "<div class=\"box\"><b>스내버로 담기</b><br>웹 페이지에서 글과 그림을 골라 한 번에 담아 보세요.</div>"
         "</main></body></html>\n", "text/html; charset=utf-8");
    });
    for (const bool today : {false, true})
        server.Get(Literal("/" + options.homeName + (today ? "/today" : "")),
                   [home = options.homeName, today](const httplib::Request&, httplib::Response& res) {
                       res.set_content(MemberPage(home, today), "text/html; charset=utf-8");
                   });
    server.Get("/user/logout.do", [&record](const httplib::Request&, httplib::Response& res) {
        record.Add("logouts", nlohmann::json::object());
        res.set_content("<html><body>signed out</body></html>\n", kHtml);
    });
    server.Get("/snabber/stat.vm", [&record](const httplib::Request& req, httplib::Response& res) {
        const std::size_t query = req.target.find('?');
        record.Add("statistics", {{"query", query == std::string::npos ? "" : req.target.substr(query + 1)}});
        res.set_content("OK", "text/plain");
    });
}

} // namespace service
