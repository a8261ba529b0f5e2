/*
 * Builds the bodies and addresses of the web sign-in and sign-out requests. Text is URL-encoded as
 * its CP949 bytes through URLEncodeBytes. WebLogin posts the form and judges the answer with
 * FirstAddress, and WebLogout runs its GET under RunAnswering. The overloads without endpoints
 * call CServiceEndpoints::Load each time.
 */
#include <ZuntNotiClient/connection/CMisc.h>

#include <ZuntNotiClient/connection/AnsweringWait.h>
#include <ZuntNotiClient/connection/CServiceRequest.h>
#include <platform/base/Text.h>
#include <platform/registry/Registry.h>

using namespace win;

namespace {

// Compares against ASCII ranges directly, so every byte from 0x80 up is percent-encoded.
bool IsPlain(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lines joined with a line feed after each, as the servlet's answer is read line by line.
std::string JoinLines(std::string_view answer)
{
    // A CR before each LF is dropped and every line, the last one too, ends with LF: "a\r\nb"
    // becomes "a\nb\n", and an empty answer stays empty.
    std::string joined;
    joined.reserve(answer.size() + 1);
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find('\n', start);
        if (end == std::string_view::npos)
            end = answer.size();
        std::string_view line = answer.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        joined.append(line);
        joined += '\n';
        start = end + 1;
    }
    return joined;
}

} // namespace

std::string CMisc::URLEncodeBytes(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsPlain(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string CMisc::URLEncode(std::string_view text)
{
    return URLEncodeBytes(FromUtf16Lossy(ToUtf16Lossy(text), CP_949));
}

std::string CMisc::FirstAddress(std::string_view answer, bool secure)
{
    const std::string joined = JoinLines(answer);
    std::size_t start = joined.find("http://");
    // npos is the largest size_t, so min picks whichever scheme appears first and still works when
    // only one of them is present.
    if (secure)
        start = std::min(start, joined.find("https://"));
    if (start == std::string::npos)
        return {};
    // The address ends before the first double quote after its start; with no quote there is no
    // address.
    const std::size_t quote = joined.find('"', start);
    if (quote == std::string::npos)
        return {};
    return joined.substr(start, quote - start);
}

int CMisc::WebLogin(std::string_view member, std::string_view password, HANDLE cancel)
{
    return WebLogin(CServiceEndpoints::Load(), member, password, cancel);
}

DWORD CMisc::SignInDeadline()
{
    DWORD value = 0, type = 0, size = sizeof value;
    // A missing value, a value of another type, or zero falls back to the default.
    if (SHGetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "SignInDeadline", &type, &value, &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || value == 0)
        return kSignInDeadlineMs;
    return value;
}

int CMisc::WebLogin(const CServiceEndpoints& endpoints, std::string_view member, std::string_view password,
                    HANDLE cancel)
{
    const std::string body = "ID=" + URLEncode(member) + "&PASSWD=" + URLEncode(password) +
                             "&redirect=" + URLEncode(endpoints.LoginProcessUrl()) +
                             "&errorPage=" + URLEncode(endpoints.LoginFailUrl());
    CServiceRequest::Answer answer;
    if (!CServiceRequest::PostForm(endpoints.SignInServletUrl(), body, &answer, cancel))
        return 0;
    // Only a 2xx status counts; any other status, like a failed post, gives 0.
    if (answer.status < 200 || answer.status > 299)
        return 0;
    const bool secure = endpoints.signInServer.compare(0, 8, "https://") == 0;
    // Success needs the extracted address to equal the sign-in process URL exactly.
    return FirstAddress(answer.body, secure) == endpoints.LoginProcessUrl() ? 1 : 0;
}

int CMisc::WebLogout()
{
    return WebLogout(CServiceEndpoints::Load());
}

int CMisc::WebLogout(const CServiceEndpoints& endpoints)
{
    const std::string url = endpoints.LogoutUrl();
    // The outcome of RunAnswering is not checked, so a deadline or a quit still returns 1.
    RunAnswering(
        [&](HANDLE cancel) {
            CServiceRequest::Answer answer;
            CServiceRequest::Get(url, &answer, cancel);
        },
        kSignOutDeadlineMs);
    return 1;
}
