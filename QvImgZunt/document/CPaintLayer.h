#pragma once

// The transparent overlay of a picture that takes brush strokes and erasing; as large as the
// image layer's display.

#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>

class CBrushMask;
class CFrame;

// The paint surface's empty pixel: grey at alpha 0.
inline constexpr win::DWORD kPaintEmpty = 0x007F7F7F;

class CPaintLayer {
public:
    CPaintLayer(win::HWND owner, int width, int height, CFrame* frame);
    virtual ~CPaintLayer() = default;
    CPaintLayer(const CPaintLayer&) = delete;
    CPaintLayer& operator=(const CPaintLayer&) = delete;

    bool Create(int width, int height, CFrame* frame);
    void SaveSurface() { saved_.CopyFrom(paint_); }
    void SetFrame(CFrame* frame) { frame_ = frame; }
    void ResetRect() { rect_ = {0, 0, paint_.Width(), paint_.Height()}; }
    void Resize(int width, int height);
    void Rebuild(int total_width, int total_height, const win::RECT& rect);
    void RotateRect(int turn);
    void CopyRegion(int left, int top, int right, int bottom);
    win::POINT GetCenteredRect(int box_width, int box_height, int extra_height) const;

    // Both give the rectangle touched, in picture pixels; the display surface is the picture the
    // overlay lies on (the brushes draw the member's colour, so it is not read).
    win::RECT Dab(win::POINT p, const CBrushMask& brush, win::COLORREF colour, win::POINT offset);
    win::RECT Stroke(win::POINT from, win::POINT to, const CBrushMask& brush, win::COLORREF colour,
                     win::POINT offset);

    ImageSurface& Surface() { return paint_; }
    const ImageSurface& Surface() const { return paint_; }
    ImageSurface& Saved() { return saved_; }
    const win::RECT& Rect() const { return rect_; }
    void SetRect(const win::RECT& r) { rect_ = r; }
    CFrame* Frame() const { return frame_; }

private:
    win::RECT PaintDab(win::POINT p, const CBrushMask& brush, win::COLORREF colour, win::POINT offset);
    win::RECT EraseDab(win::POINT p, const CBrushMask& brush, win::POINT offset);
    void Put(int x, int y, win::DWORD value);

    win::HWND owner_;
    ImageSurface paint_;
    ImageSurface saved_;
    CFrame* frame_ = nullptr;
    win::RECT rect_{};
};

win::RECT UnionOf(const win::RECT& a, const win::RECT& b);
