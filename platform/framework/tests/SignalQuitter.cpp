// A program of the class library that says when its loop runs and whether its shut-down ran:
// "looping" once its message loop is about to start, then "exit instance N" from ExitInstance.

#include <platform/framework/App.h>
#include <platform/kernel/Thread.h>

#include <cstdio>

namespace {

class Quitter : public fw::App {
public:
    win::BOOL InitInstance() override
    {
        // Posted, so that it is printed from inside the loop, once the signals quit it.
        win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_USER, 0, 0);
        return win::TRUE;
    }
    win::BOOL PreTranslateMessage(win::MSG* msg) override
    {
        if (msg->message == win::WM_USER) {
            std::printf("looping\n");
            std::fflush(stdout);
        }
        return fw::App::PreTranslateMessage(msg);
    }
    int ExitInstance() override
    {
        std::printf("exit instance %d\n", m_exit_code);
        std::fflush(stdout);
        return fw::App::ExitInstance();
    }
};

} // namespace

int main()
{
    Quitter app;
    return fw::AppMain(app);
}
