#pragma once

// A window's drop target for files dragged from the shell. There is no system drag loop here:
// what a drag source would do when its files are let go over a window is DropFilesOnWindow, the
// entry a shell (or a test host) calls. The data object is the dropped-file list itself, the
// paths as the shell gives them (Windows paths).

#include <platform/framework/Wnd.h>

#include <string>
#include <vector>

namespace fw {

using DROPEFFECT = win::DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;

using DroppedFiles = std::vector<std::string>;

class OleDropTarget {
public:
    OleDropTarget() = default;
    virtual ~OleDropTarget();
    OleDropTarget(const OleDropTarget&) = delete;
    OleDropTarget& operator=(const OleDropTarget&) = delete;

    // Takes the drops on wnd's window (which must exist) until Revoke or the target's end.
    // FALSE when the window has a target already or this one serves another window.
    win::BOOL Register(Wnd* wnd);
    void Revoke();
    // The target registered on hwnd or, failing that, on its nearest ancestor.
    static OleDropTarget* FromWindow(win::HWND hwnd);

    // The base refuses everything and keeps nothing.
    virtual DROPEFFECT OnDragEnter(Wnd* wnd, const DroppedFiles& files, win::POINT point);
    virtual DROPEFFECT OnDragOver(Wnd* wnd, const DroppedFiles& files, win::POINT point);
    virtual win::BOOL OnDrop(Wnd* wnd, const DroppedFiles& files, DROPEFFECT effect, win::POINT point);
    virtual void OnDragLeave(Wnd* wnd);

    Wnd* GetWindow() const { return m_wnd; }

private:
    Wnd* m_wnd = nullptr;
    win::HWND m_hwnd = nullptr;
};

// The files are let go at point (client coordinates of hwnd) over hwnd, a window of the calling
// thread: the target is entered and dragged over, then dropped on when it offered an effect
// (left otherwise). The drop's effect, DROPEFFECT_NONE when there is no target or it refused.
DROPEFFECT DropFilesOnWindow(win::HWND hwnd, const DroppedFiles& files, win::POINT point);

} // namespace fw
