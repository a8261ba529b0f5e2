/*
 * Maps window handles to drop targets in a locked process-wide map, one entry per target and
 * window; Register adds it, and Revoke (also run by the destructor) removes it. DropFilesOnWindow
 * finds the target on the window or its nearest registered ancestor, maps the point into that
 * target's window, and plays enter and over, then drop or leave. A static initializer installs
 * DropFromDesktop as the desktop's file drop handler.
 */
#include <platform/framework/OleDropTarget.h>

#include <platform/user/Injection.h>

#include <map>
#include <mutex>

namespace fw {

using namespace win;

namespace {

std::mutex g_lock;
std::map<HWND, OleDropTarget*> g_targets;

OleDropTarget* registered_on(HWND hwnd)
{
    std::lock_guard guard(g_lock);
    auto it = g_targets.find(hwnd);
    return it == g_targets.end() ? nullptr : it->second;
}

// Files the desktop drops on a window of this process reach its drop target, as a shell's drag
// would bring them.
bool DropFromDesktop(HWND hwnd, POINT point, const std::vector<std::string>& paths)
{
    return DropFilesOnWindow(hwnd, paths, point) != DROPEFFECT_NONE;
}

// This runs when the file's statics are initialized, so desktop drops are routed without any call
// from the program.
[[maybe_unused]] const bool g_drops_installed = [] {
    desktop::SetFileDropHandler(&DropFromDesktop);
    return true;
}();

} // namespace

OleDropTarget::~OleDropTarget() { Revoke(); }

BOOL OleDropTarget::Register(Wnd* wnd)
{
    if (!wnd || !wnd->m_hWnd || m_wnd)
        return FALSE;
    std::lock_guard guard(g_lock);
    // Checked under the lock, so two targets can never claim the same window.
    if (!g_targets.emplace(wnd->m_hWnd, this).second)
        return FALSE;
    m_wnd = wnd;
    // Revoke erases by this stored handle rather than reading the window object again.
    m_hwnd = wnd->m_hWnd;
    return TRUE;
}

void OleDropTarget::Revoke()
{
    std::lock_guard guard(g_lock);
    if (m_hwnd)
        g_targets.erase(m_hwnd);
    m_wnd = nullptr;
    m_hwnd = nullptr;
}

OleDropTarget* OleDropTarget::FromWindow(HWND hwnd)
{
    // The lock is taken per step inside registered_on, not held across GetParent.
    for (; hwnd; hwnd = GetParent(hwnd))
        if (OleDropTarget* target = registered_on(hwnd))
            return target;
    return nullptr;
}

DROPEFFECT OleDropTarget::OnDragEnter(Wnd*, const DroppedFiles&, POINT) { return DROPEFFECT_NONE; }
DROPEFFECT OleDropTarget::OnDragOver(Wnd*, const DroppedFiles&, POINT) { return DROPEFFECT_NONE; }
BOOL OleDropTarget::OnDrop(Wnd*, const DroppedFiles&, DROPEFFECT, POINT) { return FALSE; }
void OleDropTarget::OnDragLeave(Wnd*) {}

DROPEFFECT DropFilesOnWindow(HWND hwnd, const DroppedFiles& files, POINT point)
{
    OleDropTarget* target = OleDropTarget::FromWindow(hwnd);
    if (!target)
        return DROPEFFECT_NONE;
    Wnd* wnd = target->GetWindow();
    // The point arrives in hwnd's client coordinates and is converted when the target sits on an
    // ancestor.
    if (hwnd != wnd->m_hWnd)
        MapWindowPoints(hwnd, wnd->m_hWnd, &point, 1);
    target->OnDragEnter(wnd, files, point);
    DROPEFFECT effect = target->OnDragOver(wnd, files, point);
    // OnDragEnter's answer is ignored; only OnDragOver's effect decides between drop and leave.
    if (effect == DROPEFFECT_NONE) {
        target->OnDragLeave(wnd);
        return DROPEFFECT_NONE;
    }
    return target->OnDrop(wnd, files, effect, point) ? effect : DROPEFFECT_NONE;
}

} // namespace fw
