#pragma once

// The desktop tool's commands for dialogs and message boxes of the session:
//
//   desktop dialogs                                  every visible dialog with its controls
//   desktop press [WINDOW] ID|TEXT                   clicks a button as the mouse would
//   desktop set-text [WINDOW] ID TEXT                an edit's (or a combo box's) text
//   desktop pick [WINDOW] ID INDEX                   a list or combo box item, with its notice
//   desktop wait WINDOW [gone] [SECONDS]             until the window shows (or goes); default 10 s
//
// Without WINDOW the topmost visible dialog is meant. TEXT matches a control's text with its
// mnemonic ampersands left out. The controls of the visible child dialogs a dialog shows (a
// property sheet's current page) count as its own.

#include <string>
#include <vector>

// Runs the command when it is one of these; false (and code untouched) otherwise.
bool RunDialogCommand(const std::string& command, const std::vector<std::string>& args, int* code);
