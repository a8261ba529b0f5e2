#pragma once

// The control window's drop target: files dragged from the shell are offered a copy when there
// is at least one, and a drop hands them to the control's dropped-picture handling. A drop that
// held a refused file ends with one message box saying which files the control takes, owned by
// the window's top-level window, after the events of the accepted ones.

#include <platform/framework/OleDropTarget.h>

namespace zunt {

class IZuntThumbnailHost;

inline constexpr char kDropRefusedMessage[] = "500KB 미만의 gif, jpg, bmp, png 파일만 지원됩니다.";
// The class library's message boxes carry the module's name.
inline constexpr char kDropRefusedCaption[] = "ZuntThumbnail";

class CThumbnailDropTarget final : public fw::OleDropTarget {
public:
    explicit CThumbnailDropTarget(IZuntThumbnailHost& control) : control_(control) {}

    fw::DROPEFFECT OnDragEnter(fw::Wnd* wnd, const fw::DroppedFiles& files, win::POINT point) override;
    fw::DROPEFFECT OnDragOver(fw::Wnd* wnd, const fw::DroppedFiles& files, win::POINT point) override;
    win::BOOL OnDrop(fw::Wnd* wnd, const fw::DroppedFiles& files, fw::DROPEFFECT effect, win::POINT point) override;

    // Drops that held a file the control refused, each told to the member.
    int RefusedDrops() const { return refused_drops_; }

private:
    IZuntThumbnailHost& control_;
    int refused_drops_ = 0;
};

} // namespace zunt
