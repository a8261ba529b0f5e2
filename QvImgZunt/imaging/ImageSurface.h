#pragma once

// The surface class the picture-holding parts of the editor allocate (pictures, layers, saved
// states of commands). It adds nothing to BMPSurface.

#include <QvImgZunt/imaging/BMPSurface.h>

class ImageSurface : public BMPSurface {
public:
    explicit ImageSurface(win::HWND owner = nullptr) : BMPSurface(owner) {}
};
