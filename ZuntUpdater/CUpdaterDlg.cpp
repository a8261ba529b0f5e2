#include "CUpdaterDlg.h"

#include "UpdaterSettings.h"

#include <shared/installer/InstallRecord.h>
#include <shared/updatewnd/CloseIEAndNotifier.h>

#include <platform/registry/Registry.h>

using namespace win;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr char kTitle[] = "준트 스내버 업데이트";
constexpr char kProgressTitle[] = "준트스내버 업데이트 중 ...";
constexpr char kGatheringText[] = "준트스내버를 업데이트에 필요한 정보를 모으는 중입니다.\n\n잠시만 기다려 주세요.";
constexpr char kWaitingText[] = "인터넷 익스플로러와 준트스내버가 끝나기를 기다리는 중입니다.\n\n잠시만 기다려 주세요.";
constexpr char kAskCancelledText[] = "준트스내버 업데이트가 취소되었습니다";
constexpr char kSucceededText[] = "준트스내버 업데이트가 성공적으로 완료되었습니다.";
constexpr char kFailedText[] =
    "준트스내버 업데이트를 마치지 못했습니다.\n\n지금 설치된 준트스내버를 다시 시작합니다. 업데이트는 다음에 다시 "
    "시도할 수 있습니다.";

const DIALOGITEM kItems[] = {
    {WC_BUTTON, "Update", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 45, 68, 50, 16},
    {WC_BUTTON, "취소", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 106, 68, 50, 16},
    {WC_STATIC,
     "준트스내버 업데이트를 시작합니다.\n\n업데이트를 위해 현재 실행되고 있는 모든 인터넷 익스플로러와 준트스내버를 종료할 "
     "예정입니다. \n\n브라우저상의 저장되지 않은 작업이 유실될 수 있으니, 확인 후 [Update]버튼을 눌러주세요.",
     0xFFFF, kChild | SS_LEFT, 0, 5, 7, 194, 61},
};

constexpr AboutText kAbout = {"준트스내버 업데이트 정보",
                              "준트스내버 업데이트 1.0\n\n준트스내버를 서비스가 알린 새 버전으로 바꿉니다.\nCopyright (C) Orvane"};

void WritePackageVersion(DWORD version)
{
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKeyPath, kPackageVersionValue, REG_DWORD, &version, sizeof version);
}

} // namespace

const DIALOGTEMPLATE CUpdaterDlg::kTemplate = {kDialogTemplateMark,
                                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                                               0,
                                               0,
                                               0,
                                               209,
                                               88,
                                               "ZuntSnabber Update...",
                                               "MS Shell Dlg",
                                               9,
                                               kItems,
                                               sizeof kItems / sizeof kItems[0]};

CUpdaterDlg::CUpdaterDlg() : CSetupDialog(&kTemplate, kAbout) {}

BOOL CUpdaterDlg::OnInitDialog()
{
    return CSetupDialog::OnInitDialog();
}

void CUpdaterDlg::CloseBrowsersAndNotifier()
{
    ClosingSet set = CloseIEAndNotifier();
    m_progress->SetMessageText(kWaitingText);
    // A browser that asks to keep unsaved work may outlast the bound; the update then goes on,
    // as the member agreed to it.
    // Cancel acts here too: the wait ends and the run does not start.
    WaitUntilClosed(set, kCloseWaitMilliseconds, [this] {
        m_progress->PumpMessages(false);
        return !m_progress->IsCancelled();
    });
    m_progress->SetMessageText(kGatheringText);
}

bool CUpdaterDlg::RunUpdate()
{
    ShowWindow(m_hWnd, SW_HIDE);
    m_progress = std::make_unique<CUpdateProgressWnd>(m_hWnd, kProgressTitle, true);
    // The hidden dialog had the activation; the progress window takes it, so that the member's Esc
    // reaches this thread without a click first.
    SetForegroundWindow(m_progress->GetSafeHwnd());
    m_progress->SetMessageText(kGatheringText);
    CloseBrowsersAndNotifier();
    m_engine = std::make_unique<CWebInstaller>(InstallerVariant::Updater);
    m_engine->SetUpdateHost(UpdateHost());
    m_engine->SetProgress(m_progress.get());
    m_engine->SetManifestUrl(kUpdaterManifestPath);
    // A cancel while the windows closed ends the run before it asks for the manifest.
    int result = 0;
    if (m_progress->IsCancelled())
        m_progress->ShowMessage(kUpdateCancelledText);
    else
        result = m_engine->Run();
    m_progress->Hide();
    m_outcome = result == 1 ? UpdateOutcome::Updated
                : m_progress->IsCancelled() ? UpdateOutcome::Cancelled
                                            : UpdateOutcome::Failed;
    return result == 1;
}

void CUpdaterDlg::Finish(bool updated)
{
    if (updated) {
        if (std::optional<DWORD> version = PackageVersionToWrite(m_engine->PackageVersion()))
            WritePackageVersion(*version);
        MessageBox(m_hWnd, kSucceededText, kTitle, MB_OK);
    } else if (m_outcome == UpdateOutcome::Failed) {
        // The engine told of a cancel itself; a failure is told here, so that the member knows
        // why the update is not there.
        const char* reason = m_engine ? UpdateRefusalText(m_engine->Refusal()) : nullptr;
        const std::string text = reason ? std::string(reason) + "\n\n" + kFailedText : std::string(kFailedText);
        MessageBox(m_hWnd, text.c_str(), kTitle, MB_OK);
    }
    // Whatever the run did, the member is not left without the notifier.
    StartNotifier();
}

void CUpdaterDlg::OnBnClickedUpdate()
{
    bool updated = RunUpdate();
    std::string folder = ReadMachineText(kInstallKeyPath, kTivaroPathValue, kTivaroPathBufferSize);
    std::string file = ReadMachineText(kInstallKeyPath, kTivaroFileNameValue, kTivaroFileNameBufferSize);
    if (updated && (folder.empty() || file.empty()))
        m_outcome = UpdateOutcome::Failed;
    Finish(updated && m_outcome == UpdateOutcome::Updated);
    EndDialog(IDOK);
}

void CUpdaterDlg::OnBnClickedCancel()
{
    MessageBox(m_hWnd, kAskCancelledText, nullptr, MB_OK);
    EndDialog(IDCANCEL);
}
