// Starts the browser, writes its pid on stdout and sleeps until killed.
#include <platform/web/Browser.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    auto browser = win::web::Browser::Get();
    std::printf("%d\n", browser ? browser->Pid() : 0);
    std::fflush(stdout);
    for (;;)
        pause();
}
