// Holds still, in the running session, a window that the system shows only for a moment or only
// after a failure, so that the gallery can take its picture: the skinned message box with one to
// four lines of text, and the progress window of the updater and the uninstaller at a given
// percent. The window stays until it is closed (WM_CLOSE, a button, Escape); the progress window
// also goes after a minute.
//
//   gallery_windows message LINES      the notifier's message box with 1 to 4 lines
//   gallery_windows progress TITLE PERCENT TEXT

#include <shared/skin/CMyMessageDlg.h>
#include <shared/updatewnd/CUpdateProgressWnd.h>

#include <platform/base/Tick.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/user/User.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace win;

namespace {

constexpr DWORD kLifetimeMs = 60000;

// Texts the notifier puts to the member, from one line to four.
const char* const kMessages[] = {
    "준트스내버가 최신 버전입니다.",
    "창을 닫으면 현재 담아두신 내용이 사라집니다.\n그래도 닫으시겠습니까?",
    "입력하신 아이디 또는 비밀번호가 일치하지 않습니다.\n다시 입력해 주시겠어요?\n아이디 도메인이 zunt.kr인지 "
    "확인해주세요.",
    "다른 곳에서 같은 아이디로 로그인하여\n알림 서버와의 연결을 끊었습니다.\n다시 로그인하시려면 로그인 단추를 "
    "눌러 주세요.\n(Zunt 알림이 1.0)",
};

int ShowMessage(int lines)
{
    if (lines < 1 || lines > 4)
        return 2;
    CMyMessageDlg box(nullptr, kMessages[lines - 1], "준트 알림이", lines == 2 ? 1 : 0, 0, true);
    box.DoModal();
    return 0;
}

int ShowProgress(const std::string& title, int percent, std::string text)
{
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
        text.replace(at, 2, "\n");
    CUpdateProgressWnd window(nullptr, title, true);
    window.SetSavePosition(false);
    window.SetMessageText(text);
    window.SetProgressRange(0, 100, 1);
    window.SetProgressPos(percent);
    const DWORD start = GetTickCount();
    while (IsWindow(window.m_hWnd) && !window.IsCancelled() && GetTickCount() - start < kLifetimeMs) {
        window.PumpMessages(true);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input{};
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int code = 2;
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "message" && argc == 3)
        code = ShowMessage(std::atoi(argv[2]));
    else if (what == "progress" && argc == 5)
        code = ShowProgress(argv[2], std::atoi(argv[3]), argv[4]);
    else
        std::fprintf(stderr, "usage: gallery_windows message LINES | progress TITLE PERCENT TEXT\n");
    Gdiplus::GdiplusShutdown(token);
    return code;
}
