#pragma once

// The notifier's update check: the installed PackageVersion against the number on the update
// host's version page. Another number, and the member agreeing, starts the updater program; the
// same number, or none installed, brings the notifier's own files up to date with the installer
// engine and its manifest.
//
// The version page, one request bounded by the VersionPageTimeout setting, is read on a worker
// while the UI thread keeps answering and painting (RunAnswering); the engine's run (the manifest and every download) goes on a thread of its own, one
// run at a time, silent. Destroying the check (the notifier's quit) cancels the run's request
// and waits only for that: an update host that holds its answer cannot hold the quit, and with
// it the single-instance name the updater's restart needs.

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/base/Types.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

// HKLM "Software\Orvane\Zunt" values the check reads.
inline constexpr char kVersionPageTimeoutValue[] = "VersionPageTimeout"; // REG_DWORD, milliseconds
inline constexpr win::DWORD kDefaultVersionPageTimeoutMs = 10000;
// A version page is a number; nothing past this much of it is read.
inline constexpr win::DWORD kMaxVersionPageBytes = 4096;

class CUpdateCheck : public IUpdateCheck {
public:
    static constexpr const char* kQuestion = "새로운 버전의 업데이트가 있습니다.\n지금 업데이트 하시겠습니까?";
    static constexpr const char* kCaption = "준트 알림이";
    static constexpr const char* kUpdaterProgram = "ZuntUpdater.exe";

    ~CUpdateCheck() override;
    void Run(CMyMainWindow* main) override;

    // The number at the start of a version page: leading blanks, then digits; 0 for anything else.
    static win::DWORD ParseVersionPage(const std::string& text);
    // What the last check did, for those who watch it.
    enum class Outcome { None, Offered, UpdaterStarted, SelfUpdate };
    Outcome LastOutcome() const { return m_outcome; }
    // Self-update runs started, and whether one is still going.
    int SelfUpdatesStarted() const { return m_self_updates; }
    bool SelfUpdateRunning() const { return m_running; }
    // What the engine's last finished run gave (1 done, 0 no usable manifest, else an HRESULT).
    long LastSelfUpdateResult() const { return m_result; }

protected:
    // Asks the member; true for Yes. Tests answer it through the desktop tool.
    virtual bool AskToUpdate(CMyMainWindow* main);

private:
    void StartSelfUpdate();
    void OfferUpdater(CMyMainWindow* main);

    win::HANDLE m_cancel = nullptr; // manual reset, made with the first run
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    std::atomic<long> m_result{0};
    int m_self_updates = 0;
    Outcome m_outcome = Outcome::None;
};

std::unique_ptr<IUpdateCheck> MakeUpdateCheck();

// The version page's bound, from the setting (the update host is the installer engine's UpdateHost).
win::DWORD VersionPageTimeoutSetting();
std::optional<win::DWORD> InstalledPackageVersion();
// CMyMainWindow::GetTextFromUrl with a cancel event for its request.
std::string ReadPageText(const std::string& url, win::HANDLE cancel);
