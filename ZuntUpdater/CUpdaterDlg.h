#pragma once

// Dialog 102 of the updater: asks once more, then closes the browsers and the notifier, runs the
// installer engine on the updater's manifest with a progress window, records the package
// version, tells the member and starts the notifier again.

#include <shared/installer/CWebInstaller.h>
#include <shared/updatewnd/CSetupDialog.h>
#include <shared/updatewnd/CUpdateProgressWnd.h>

#include <memory>

// How a run ended, beyond the engine's result.
enum class UpdateOutcome { Updated, Cancelled, Failed };

class CUpdaterDlg : public CSetupDialog {
public:
    static constexpr int kDialogId = 102;
    static const win::DIALOGTEMPLATE kTemplate;

    CUpdaterDlg();

    // Steps 1-5 of the update; true only when the engine's run returned 1.
    bool RunUpdate();
    UpdateOutcome Outcome() const { return m_outcome; }

protected:
    win::BOOL OnInitDialog() override;
    void OnOK() override { OnBnClickedUpdate(); }
    void OnCancel() override { OnBnClickedCancel(); }

private:
    void OnBnClickedUpdate();
    void OnBnClickedCancel();
    // Closes the browsers and the notifier and waits, bounded, until they are gone.
    void CloseBrowsersAndNotifier();
    void Finish(bool updated);

    std::unique_ptr<CUpdateProgressWnd> m_progress;
    std::unique_ptr<CWebInstaller> m_engine;
    UpdateOutcome m_outcome = UpdateOutcome::Failed;
};
