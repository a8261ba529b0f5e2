#pragma once

// Dialog 102 of the uninstaller: asks twice, closes the browsers and the notifier, removes the
// recorded files and then the context-menu entry, the uninstall entry and the desktop link.

#include <shared/updatewnd/CSetupDialog.h>

#include <string>

class CUninstallerDlg : public CSetupDialog {
public:
    static constexpr int kDialogId = 102;
    static const win::DIALOGTEMPLATE kTemplate;

    CUninstallerDlg();

    // 1 when the records were reached; 0 when the member declined or the package key is missing.
    int Uninstall(const std::string& package);

protected:
    void OnOK() override;
};
