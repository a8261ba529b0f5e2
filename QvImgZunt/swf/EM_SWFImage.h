#pragma once

// A picture: a JPEG bitmap and the shape that shows it, placed at a position in pixels.

#include <QvImgZunt/swf/EM_SWFObject.h>
#include <QvImgZunt/swf/SWFDefineBitsJPEG2.h>
#include <QvImgZunt/swf/SWFDefineShape2_Image.h>

#include <string>

class EM_SWFImage : public EM_SWFObject {
public:
    EM_SWFImage();

    // Reads the JPEG file now; the shape is width x height pixels. FALSE when the file cannot be
    // read (the picture is then written with an empty bitmap).
    win::BOOL Set(int layer, const std::string& jpegPath, win::LONG x, win::LONG y, win::LONG width,
                  win::LONG height);

    void Place(SWFFile& file, SWFMovie& movie) override;

private:
    SWFDefineBitsJPEG2 m_bitmap;
    SWFDefineShape2_Image m_shape;
    win::LONG m_x = 0, m_y = 0;
    win::LONG m_width = 0, m_height = 0;
};
