#pragma once

// A dialog holding one of every control, with Korean texts: the screenshot's subject and the
// benchmark's.

#include <platform/user/User.h>

namespace gallery {

enum : win::WORD {
    kOk = 1,
    kCancel = 2,
    kName = 101,
    kPassword,
    kNotes,
    kRemember,
    kAuto,
    kRadioA,
    kRadioB,
    kList,
    kCombo,
    kDropList,
    kProgress,
    kTrack,
    kGroup,
    kLabel,
    kEtched,
    kIcon,
};

extern const win::DIALOGTEMPLATE kDialog;

// Fills the lists and sets the bars, as a program's WM_INITDIALOG would.
void Fill(win::HWND dialog);

} // namespace gallery
