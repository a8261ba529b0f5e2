/*
 * Records one edit's effect on a surface as before and after pixels. Begin copies the whole
 * surface; Finish compares that copy with the edited surface and, when the size held, cuts both
 * down to the rectangle ChangedRect finds, or keeps the whole edited surface otherwise. Put pastes
 * either copy back at the rectangle, so Begin must come before Finish and both before Undo or
 * Redo.
 */
#include <QvImgZunt/document/SurfaceChange.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>
#include <cstring>

using namespace win;

RECT ChangedRect(const BMPSurface& a, const BMPSurface& b)
{
    const int w = a.Width(), h = a.Height();
    // Starts inverted, with right and bottom below left and top, so the first differing row sets
    // every edge through min and max.
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; y++) {
        const DWORD* pa = a.Row(y);
        const DWORD* pb = b.Row(y);
        if (std::memcmp(pa, pb, static_cast<std::size_t>(w) * 4) == 0)
            continue;
        // The row differs somewhere, so both scans stop inside it. Example: width 10, pixels 3 to
        // 5 differ in rows 2 and 4, giving {3, 2, 6, 5}.
        int left = 0, right = w - 1;
        while (pa[left] == pb[left])
            left++;
        while (pa[right] == pb[right])
            right--;
        r = {std::min<LONG>(r.left, left), std::min<LONG>(r.top, y), std::max<LONG>(r.right, right + 1), y + 1};
    }
    return r.right > r.left ? r : RECT{};
}

bool SurfaceChange::Begin(const BMPSurface& surface)
{
    whole_ = true;
    changed_ = true;
    return surface.IsEmpty() || before_.CopyFrom(surface);
}

bool SurfaceChange::Finish(const BMPSurface& surface)
{
    if (before_.IsEmpty() || surface.IsEmpty() || before_.Width() != surface.Width() ||
        before_.Height() != surface.Height()) {
        whole_ = true;
        changed_ = true;
        // An empty edited surface is kept as no pixels at all, which Put restores by releasing the
        // surface.
        return surface.IsEmpty() ? (after_.Release(), true) : after_.CopyFrom(surface);
    }
    whole_ = false;
    rect_ = ChangedRect(before_, surface);
    changed_ = rect_.right > rect_.left;
    if (!changed_) {
        before_.Release();
        return true;
    }
    const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    ImageSurface part;
    if (!part.Create(nullptr, w, h, 0) || !after_.Create(nullptr, w, h, 0))
        return false;
    BitBlt(part.DC(), 0, 0, w, h, before_.DC(), rect_.left, rect_.top, SRCCOPY);
    BitBlt(after_.DC(), 0, 0, w, h, surface.DC(), rect_.left, rect_.top, SRCCOPY);
    // before_ now holds only the changed rectangle's old pixels, the same size as after_.
    before_.Swap(part);
    return true;
}

void SurfaceChange::Put(BMPSurface& surface, const ImageSurface& part) const
{
    if (!changed_)
        return;
    if (whole_) {
        if (part.IsEmpty())
            surface.Release();
        else
            surface.CopyFrom(part);
        return;
    }
    BitBlt(surface.DC(), rect_.left, rect_.top, part.Width(), part.Height(), part.DC(), 0, 0, SRCCOPY);
}

std::size_t SurfaceChange::Bytes() const
{
    auto size = [](const ImageSurface& s) { return static_cast<std::size_t>(s.Width()) * s.Height() * 4; };
    return size(before_) + size(after_);
}
