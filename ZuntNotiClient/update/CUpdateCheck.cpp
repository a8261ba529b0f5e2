/*
 * Decides at start-up how the notifier gets up to date: Run holds the installed package number
 * against the update host's version page, read on a worker while the UI thread keeps answering. A
 * different number opens the question box, and Yes starts the updater program. The same number, an
 * unreadable page or no installed number starts a silent self-update on m_worker instead. That run
 * and the destructor share m_cancel: the destructor signals it, then joins the thread, then closes
 * the event, in that order.
 */
#include "CUpdateCheck.h"

#include <ZuntNotiClient/connection/AnsweringWait.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/base/Errors.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Process.h>
#include <platform/kernel/Sync.h>
#include <shared/installer/CWebInstaller.h>
#include <shared/installer/InstallRecord.h>
#include <shared/skin/CMyMessageDlg.h>

#include <cctype>

using namespace win;

DWORD VersionPageTimeoutSetting()
{
    const auto value = ReadMachineNumber(kInstallKeyPath, kVersionPageTimeoutValue);
    // A missing or zero setting both fall back to the default bound.
    return value && *value ? *value : kDefaultVersionPageTimeoutMs;
}

std::optional<DWORD> InstalledPackageVersion() { return ReadMachineNumber(kInstallKeyPath, kPackageVersionValue); }

CUpdateCheck::~CUpdateCheck()
{
    // Signalling before the join aborts the engine's pending request, so the join does not wait on
    // a silent host.
    if (m_cancel)
        SetEvent(m_cancel);
    if (m_worker.joinable())
        m_worker.join();
    // Closed only after the join, because the worker hands this event to the engine.
    if (m_cancel)
        CloseHandle(m_cancel);
}

DWORD CUpdateCheck::ParseVersionPage(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    DWORD number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const DWORD digit = static_cast<DWORD>(text[at] - '0');
        // Stops before number * 10 + digit passes 0xFFFFFFFF: "4294967295" gives 4294967295, but
        // "4294967296" gives 0, as does "v3", which has no leading digit.
        if (number > (0xFFFFFFFFu - digit) / 10)
            return 0; // more than a version number can be
        number = number * 10 + digit;
    }
    return number;
}

void CUpdateCheck::Run(CMyMainWindow* main)
{
    // Without an installed package version there is nothing to hold the page against.
    const std::optional<DWORD> installed = InstalledPackageVersion();
    if (!installed) {
        StartSelfUpdate();
        return;
    }
    std::string page;
    const std::string url = UpdateHost() + kVersionPagePath;
    if (RunAnswering([&](HANDLE cancel) { page = ReadPageText(url, cancel); }, VersionPageTimeoutSetting()) ==
        WaitEnd::Quit)
        return; // the notifier is ending: no update of any kind
    const DWORD offered = ParseVersionPage(page);
    // An empty page from a failed read parses to 0, so it also ends in the self-update.
    if (offered == 0 || offered == *installed) {
        StartSelfUpdate();
        return;
    }
    OfferUpdater(main);
}

bool CUpdateCheck::AskToUpdate(CMyMainWindow* main)
{
    CMyMessageDlg box(main, kQuestion, kCaption, 2, 2, false);
    return box.DoModal() == IDYES;
}

void CUpdateCheck::OfferUpdater(CMyMainWindow* main)
{
    // Set before asking, so a No or a missing updater folder leaves the outcome at Offered.
    m_outcome = Outcome::Offered;
    if (!AskToUpdate(main))
        return;
    const std::string folder = ReadMachineText(kInstallKeyPath, kTivaroPathValue, kTivaroPathBufferSize);
    if (folder.empty())
        return;
    const std::string program = folder + "\\" + kUpdaterProgram;
    // The updater closes the notifier itself; whether it started is not looked at.
    ShellExecute(main ? main->GetSafeHwnd() : nullptr, "open", program.c_str(), "", "", SW_SHOWNORMAL);
    m_outcome = Outcome::UpdaterStarted;
}

void CUpdateCheck::StartSelfUpdate()
{
    m_outcome = Outcome::SelfUpdate;
    // The outcome still reads SelfUpdate, but no run is added and the count stays the same.
    if (m_running)
        return; // the run under way brings the files up to date already
    // A finished earlier run is joined before m_worker is reassigned; assigning over a joinable
    // std::thread would terminate the program.
    if (m_worker.joinable())
        m_worker.join();
    // Made once and reused by every later run; it is manual reset, so a signal stays set for every
    // wait on it.
    if (!m_cancel)
        m_cancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_running = true;
    ++m_self_updates;
    m_worker = std::thread([this, host = UpdateHost()] {
        CWebInstaller engine(InstallerVariant::Notifier);
        engine.SetUpdateHost(host);
        engine.SetCancelEvent(m_cancel);
        engine.SetManifestUrl(kNotifierManifestPath);
        m_result = engine.Run(); // silent: failures leave the files as they were
        // Cleared after m_result is stored, so a watcher that sees false reads the finished run's
        // result.
        m_running = false;
    });
}

std::unique_ptr<IUpdateCheck> MakeUpdateCheck() { return std::make_unique<CUpdateCheck>(); }
