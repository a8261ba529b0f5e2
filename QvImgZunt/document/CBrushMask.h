#pragma once

// A brush or eraser tip: a one-bit mask cut from a strip bitmap, where a clear bit marks a pixel
// the dab touches.

#include <QvImgZunt/imaging/MaskSurface.h>

#include <platform/base/Types.h>

#include <memory>

enum BrushKind : int { BRUSH_SOLID = 0, BRUSH_PATTERN = 1, BRUSH_SPRAY = 2, BRUSH_ERASER = 3 };

class CBrushMask {
public:
    bool Load(const char* strip, int cursor, int kind, const win::RECT& rect, bool step);
    // A mask made from rows of text, '#' a touched pixel; for brushes built in code.
    bool LoadRows(const char* const* rows, int size, int kind);
    void Release() { mask_.reset(); }

    int kind_ = BRUSH_SOLID;
    int cursor_ = 200;
    bool step_ = false;
    std::unique_ptr<MaskSurface> mask_;
};
