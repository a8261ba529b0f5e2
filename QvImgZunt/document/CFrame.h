#pragma once

// A picture frame: margins of a solid colour, a minimum size and a decoration of its own. The
// eight frames are made once by their owner (the frame panel) and pictures only point at them.

#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>

#include <memory>

class CFrame {
public:
    virtual ~CFrame() = default;
    // Loads the frame's own picture, when it has one; a frame whose picture is missing draws
    // without it.
    virtual void LoadPicture() {}
    // Decorates (left, top, left + width, top + height) of the context; nothing when skip is set.
    virtual void Draw(win::HDC dc, int width, int height, bool skip, int left, int top);
    virtual void ReleasePicture() {}

    bool Place(int left, int top, int right, int bottom, win::COLORREF colour, int min_width, int min_height,
               bool fixed);
    bool HasMargins() const { return left_ || top_ || right_ || bottom_; }

    bool fixed_ = false;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    win::COLORREF colour_ = 0xFFFFFF;
    int min_width_ = 1, min_height_ = 1;
    int cell_ = 0;
};

// Frames 1 to 8 in the order of the frame panel's grid: frame n sits in cell n - 1.
std::unique_ptr<CFrame> MakeFrame(int number);

// Decodes a built-in picture (resource type "IMAGE_FILE" of this module) with its alpha.
bool LoadImageResource(BMPSurface& surface, const char* name);
