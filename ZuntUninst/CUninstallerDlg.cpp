/*
 * Builds the uninstaller's dialog from an in-memory template and runs the removal when OK is
 * pressed. Uninstall asks for confirmation, closes the browser and notifier through CloseAndWait,
 * then walks the recorded files with RemoveRecordedFiles. Shell entries are removed only once the
 * package key could be opened. The report's kept, foreign and unreadable lists are then each shown
 * in a box of their own through PathList.
 */
#include "CUninstallerDlg.h"

#include "UninstallNotices.h"
#include "UninstallRecords.h"

#include <shared/installer/UninstallEntry.h>
#include <shared/updatewnd/CUpdateProgressWnd.h>
#include <shared/updatewnd/CloseIEAndNotifier.h>

#include <platform/kernel/File.h>
#include <platform/kernel/SpecialFolder.h>
#include <platform/registry/Registry.h>

#include <memory>

using namespace win;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr char kAskText[] =
    "준트 스내버 삭제를 위해 준트 스내버와 실행되고 있는 모든 인터넷 익스플로러를 종료합니다.\n\n브라우저 상의 "
    "저장하지 않은 작업이 유실될 수 있습니다. 확인 후 '확인'버튼을 눌러 주세요.";
constexpr char kAskCaption[] = "준트 스내버 삭제";
constexpr char kDeclinedText[] = "준트 스내버 제거가 취소되었습니다";
constexpr char kNoRecordsText[] = "설치 제거를 위한 정보를 읽어올 수 없습니다.";
constexpr char kProgressTitle[] = "준트 스내버 삭제 중 ...";
constexpr char kWaitingText[] = "인터넷 익스플로러와 준트 스내버가 끝나기를 기다리는 중입니다.\n\n잠시만 기다려 주세요.";
constexpr char kContextMenuKey[] = "SOFTWARE\\Microsoft\\Internet Explorer\\MenuExt\\준트스내버 - 내용으로 담기";
constexpr char kLinkName[] = "\\준트 스내버.lnk";

const DIALOGITEM kItems[] = {
    {WC_BUTTON, "확인", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 56, 20, 50, 16},
    {WC_BUTTON, "취소", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 110, 20, 50, 16},
    {WC_STATIC, "Zunt Snabber 의 모든 구성요소를 완전히 제거하시겠습니까 ?", 0xFFFF, kChild | SS_LEFT, 0, 15, 6, 188, 8},
};

constexpr AboutText kAbout = {"준트스내버 제거 정보",
                              "준트스내버 제거 1.0\n\n설치된 준트스내버의 모든 구성요소를 지웁니다.\nCopyright (C) Orvane"};

// The progress window's messages are pumped on each wait callback, so the window keeps repainting
// while the wait lasts.
void CloseAndWait(HWND owner)
{
    ClosingSet set = CloseIEAndNotifier();
    CUpdateProgressWnd progress(owner, kProgressTitle, true);
    progress.SetSavePosition(false);
    progress.SetMessageText(kWaitingText);
    WaitUntilClosed(set, kCloseWaitMilliseconds, [&progress] {
        progress.PumpMessages(false);
        return true;
    });
}

// Each of the three removals is tried whatever the others' results were; if the desktop folder
// cannot be found, only the link is skipped.
void RemoveShellEntries(const std::string& package)
{
    SHDeleteKey(HKEY_CURRENT_USER, kContextMenuKey);
    SHDeleteKey(HKEY_LOCAL_MACHINE, (std::string(kUninstallKeyPath) + "\\" + package).c_str());
    char desktop[MAX_PATH] = {};
    if (SHGetSpecialFolderPath(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE))
        DeleteFile((std::string(desktop) + kLinkName).c_str());
}

} // namespace

// The dialog is created from this template rather than from a resource; the item count is derived
// from kItems, so adding an item needs no other change.
const DIALOGTEMPLATE CUninstallerDlg::kTemplate = {kDialogTemplateMark,
                                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                                                   0,
                                                   0,
                                                   0,
                                                   207,
                                                   43,
                                                   "준트스내버 제거",
                                                   "MS Shell Dlg",
                                                   9,
                                                   kItems,
                                                   sizeof kItems / sizeof kItems[0]};

CUninstallerDlg::CUninstallerDlg() : CSetupDialog(&kTemplate, kAbout) {}

int CUninstallerDlg::Uninstall(const std::string& package)
{
    // Any answer but OK, including closing the box, counts as declining, and at that point nothing
    // has been closed or removed.
    if (MessageBox(m_hWnd, kAskText, kAskCaption, MB_OKCANCEL) != IDOK) {
        MessageBox(m_hWnd, kDeclinedText, nullptr, MB_OK);
        return 0;
    }
    // Runs before the record walk, so the programs are asked to close before their files are
    // deleted.
    CloseAndWait(m_hWnd);
    UninstallReport report = RemoveRecordedFiles(package);
    // Without the package key nothing was removed, so the shell entries are left as well and 0 is
    // returned.
    if (!report.opened) {
        MessageBox(m_hWnd, kNoRecordsText, nullptr, MB_OK);
        return 0;
    }
    // Reached even when some files were kept, foreign or unreadable.
    RemoveShellEntries(package);
    // The records of kept files stay, so that the removal after a new installation tries again.
    if (!report.kept.empty())
        MessageBox(m_hWnd, PathList(kKeptText, report.kept).c_str(), kAskCaption, MB_OK);
    // Records that name files elsewhere are not the installation's to remove; they are told
    // apart from files that would not go.
    if (!report.foreign.empty())
        MessageBox(m_hWnd, PathList(kForeignText, report.foreign).c_str(), kAskCaption, MB_OK);
    // Nor is a record whose path is no text: which file it means cannot be told.
    if (!report.unreadable.empty())
        MessageBox(m_hWnd, PathList(kUnreadableText, report.unreadable).c_str(), kAskCaption, MB_OK);
    // 1 means the records were reached, not that every file went.
    return 1;
}

void CUninstallerDlg::OnOK()
{
    // The return value is ignored, and the dialog closes with IDOK either way.
    Uninstall(kUninstallPackage);
    EndDialog(IDOK);
}
