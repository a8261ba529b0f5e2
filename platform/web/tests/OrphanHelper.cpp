// Starts the browser, writes its pid on stdout and sleeps until killed. With an address, first
// shows that page in a tab of its own and writes 0 unless the page came up within 10 s.
#include <platform/web/Browser.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The page's title is "shown" once its document came from the server and was parsed.
bool ShowPage(win::web::Browser& browser, const std::string& url)
{
    const win::web::CallResult made = browser.Call("Target.createTarget", {{"url", url}});
    if (!made.ok)
        return false;
    const std::string target = made.result.value("targetId", "");
    for (int i = 0; i < 500; ++i) {
        const win::web::CallResult info = browser.Call("Target.getTargetInfo", {{"targetId", target}});
        if (info.ok && info.result["targetInfo"].value("title", "") == "shown")
            return true;
        usleep(20000);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    auto browser = win::web::Browser::Get();
    const bool shown = browser && (argc < 2 || ShowPage(*browser, argv[1]));
    std::printf("%d\n", shown ? browser->Pid() : 0);
    std::fflush(stdout);
    for (;;)
        pause();
}
