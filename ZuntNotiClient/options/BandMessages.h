#pragma once

// The sheet's messages to the toolbar bands of every browser window, posted, never sent: a
// browser that hangs must not hold the sheet.

// WMZ_CHANGEOPTION (0, 0) to every window of the band's message-window class (exactly that
// spelling) below any top-level window: reload the button settings.
void PostChangeOptionToBands();
// WMZ_REMOVESCHTEXT (0, 0) to every band message window below a browser frame (both class names
// compared without regard to case): forget the search history.
void PostRemoveSearchTextToBands();
