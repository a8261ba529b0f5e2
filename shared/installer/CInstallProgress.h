#pragma once

// What the updater's run asks of its progress window. The updater's window implements it; the
// run calls it only from the thread it runs on.

#include <platform/base/Types.h>

#include <string>

class CInstallProgress {
public:
    virtual ~CInstallProgress() = default;

    // Bounds and step of the bar. Sizes are summed in 64 bits; a 32-bit bar scales them.
    virtual void SetProgressRange(win::LONGLONG lower, win::LONGLONG upper, win::LONGLONG step) = 0;
    // The message above the bar (UTF-8, lines separated by '\n').
    virtual void SetMessageText(const std::string& text) = 0;
    // Moves the bar (showing the window) and returns the previous position.
    virtual win::LONGLONG SetProgressPos(win::LONGLONG position) = 0;
    // Dispatches the thread's pending messages; with escape_cancels, an Esc typed cancels.
    virtual void PumpMessages(bool escape_cancels) = 0;
    // Keeps dispatching the thread's messages as they come, as PumpMessages does, until event is
    // signalled (none: only the time counts), timeout_ms has passed, or the member cancelled; the
    // run waits so for its pauses and for the requests its worker makes.
    virtual void PumpUntil(win::HANDLE event, win::DWORD timeout_ms, bool escape_cancels) = 0;
    // Whether the member cancelled; once true it stays true.
    virtual bool IsCancelled() const = 0;
    // A message box with an OK button, owned by the progress window's owner.
    virtual void ShowMessage(const std::string& text) = 0;
};
