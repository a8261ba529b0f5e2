#pragma once

// The control's face, bitmap 201 of the library: drawn centred in the control's rectangle and
// copied through a memory device context, the rest of the rectangle left as the container
// painted it.

#include <platform/gdi/Gdi.h>

namespace zunt {

inline constexpr int kFaceBitmapId = 201;
// Sides larger than this are not a face of ours; the resource is refused.
inline constexpr int kFaceMaxSide = 1024;

class ControlFace {
public:
    ControlFace() = default;
    ~ControlFace();
    ControlFace(const ControlFace&) = delete;
    ControlFace& operator=(const ControlFace&) = delete;

    // Reads the bitmap from the module that holds this code; false when it has none (a build of
    // the control without its resources) or the resource is malformed.
    bool Load();
    bool IsLoaded() const { return bitmap_ != nullptr; }
    win::SIZE Size() const { return size_; }
    // The face's place in bounds: centred, and clipped by nothing.
    win::RECT PlaceIn(const win::RECT& bounds) const;
    void Draw(win::HDC dc, const win::RECT& bounds) const;

private:
    bool copy_pixels(const win::BYTE* dib, win::DWORD size);

    win::HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
    win::SIZE size_{};
};

} // namespace zunt
