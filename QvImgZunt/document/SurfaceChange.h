#pragma once

// What one edit did to a surface, kept small: the pixels before and after, cut to the rectangle
// that changed when the size stayed, whole otherwise. Undo and redo paste them back, so both give
// the exact pixels, and neither runs the edit again.

#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>

class SurfaceChange {
public:
    // Before the edit: a copy of the whole surface, until Finish.
    bool Begin(const BMPSurface& surface);
    // After the edit: keeps only what changed.
    bool Finish(const BMPSurface& surface);
    void Undo(BMPSurface& surface) const { Put(surface, before_); }
    void Redo(BMPSurface& surface) const { Put(surface, after_); }
    // Bytes held, for the memory reports.
    std::size_t Bytes() const;

private:
    void Put(BMPSurface& surface, const ImageSurface& part) const;

    bool whole_ = false;
    bool changed_ = false;
    win::RECT rect_{};
    ImageSurface before_;
    ImageSurface after_;
};

// The rectangle where two surfaces of one size differ; empty when they are equal.
win::RECT ChangedRect(const BMPSurface& a, const BMPSurface& b);
