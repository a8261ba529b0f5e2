#pragma once

// The control window's drop target: files dragged from the shell are offered a copy when there
// is at least one, and a drop hands them to the control's dropped-picture handling.

#include <platform/framework/OleDropTarget.h>

namespace zunt {

class IZuntThumbnailHost;

class CThumbnailDropTarget final : public fw::OleDropTarget {
public:
    explicit CThumbnailDropTarget(IZuntThumbnailHost& control) : control_(control) {}

    fw::DROPEFFECT OnDragEnter(fw::Wnd* wnd, const fw::DroppedFiles& files, win::POINT point) override;
    fw::DROPEFFECT OnDragOver(fw::Wnd* wnd, const fw::DroppedFiles& files, win::POINT point) override;
    win::BOOL OnDrop(fw::Wnd* wnd, const fw::DroppedFiles& files, fw::DROPEFFECT effect, win::POINT point) override;

    // Drops that held a file the control refused; the window layer has no message box to tell
    // the member, so the count is what a host can show or check.
    int RefusedDrops() const { return refused_drops_; }

private:
    IZuntThumbnailHost& control_;
    int refused_drops_ = 0;
};

} // namespace zunt
