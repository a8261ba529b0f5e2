/*
 * Answers drags and drops on the thumbnail control window. A drag is judged only by whether it
 * carries any file, and a drop hands the paths to the control's HandleDrop, whose true answer,
 * meaning some file was refused, is counted and told in one warning box.
 */
#include <ZuntThumbnail/CThumbnailDropTarget.h>

#include <ZuntThumbnail/IZuntThumbnailHost.h>

#include <platform/framework/Wnd.h>
#include <platform/user/User.h>

namespace zunt {
using namespace win;

// Entering and moving over the control are one rule.
fw::DROPEFFECT CThumbnailDropTarget::OnDragEnter(fw::Wnd* wnd, const fw::DroppedFiles& files, POINT point)
{
    return OnDragOver(wnd, files, point);
}

fw::DROPEFFECT CThumbnailDropTarget::OnDragOver(fw::Wnd*, const fw::DroppedFiles& files, POINT)
{
    // The effect does not depend on the point or on the file types; those are judged only at the
    // drop.
    return files.empty() ? fw::DROPEFFECT_NONE : fw::DROPEFFECT_COPY;
}

BOOL CThumbnailDropTarget::OnDrop(fw::Wnd* wnd, const fw::DroppedFiles& files, fw::DROPEFFECT, POINT)
{
    if (files.empty())
        return FALSE;
    // HandleDrop has already fired the events of the accepted files, so the warning comes after
    // them.
    if (control_.HandleDrop(files)) {
        ++refused_drops_;
        HWND window = wnd ? wnd->GetSafeHwnd() : nullptr;
        // The box is owned by the top-level window, so it stays above the page; without a window
        // it is owned by no window.
        HWND owner = window ? GetAncestor(window, GA_ROOT) : nullptr;
        MessageBox(owner, kDropRefusedMessage, kDropRefusedCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    // TRUE even when files were refused, since the drop itself was taken.
    return TRUE;
}

} // namespace zunt
