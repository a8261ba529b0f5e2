/*
 * Builds small test documents and compares pictures: a patterned source, its pixels flattened with
 * the size in front, the eight frames by number, and a document whose paint overlay is fitted to
 * its image layer's display.
 */
#pragma once

// Small documents for the tests: a patterned picture in the given frame, with a null view.

#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/IDocumentHost.h>

#include <cstring>
#include <memory>
#include <vector>

// Each pixel unique and opaque, so that any shift or mirror shows.
inline void FillPattern(BMPSurface& s, int w, int h)
{
    s.Create(nullptr, w, h, 0);
    // Red steps 7 per column, green 5 per row, blue by their sum, each wrapped at 256, with alpha
    // full.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s.SetPixel(x, y, 0xFF000000u | static_cast<win::DWORD>((x * 7) & 0xFF) << 16 |
                                 static_cast<win::DWORD>((y * 5) & 0xFF) << 8 | static_cast<win::DWORD>((x + y) & 0xFF));
}

inline std::vector<win::DWORD> PixelsOf(const BMPSurface& s)
{
    std::vector<win::DWORD> out;
    // Width and height lead, so pictures of different sizes never compare equal, even with the
    // same pixel count.
    out.push_back(static_cast<win::DWORD>(s.Width()));
    out.push_back(static_cast<win::DWORD>(s.Height()));
    for (int y = 0; y < s.Height(); y++)
        out.insert(out.end(), s.Row(y), s.Row(y) + s.Width());
    return out;
}

struct Frames {
    Frames()
    {
        for (int n = 1; n <= 8; n++)
            all.push_back(MakeFrame(n));
    }
    // Frame numbers run 1 to 8; any other number is out of range.
    CFrame* operator[](int number) const { return all[number - 1].get(); }
    std::vector<std::unique_ptr<CFrame>> all;
};

inline std::unique_ptr<CImageDocument> MakeDocument(int w, int h, CFrame* frame, IDocumentHost* host, int bound = 1024)
{
    ImageSurface picture;
    FillPattern(picture, w, h);
    auto image = std::make_unique<CImageLayer>();
    image->SetSizeBound(bound);
    image->Init(picture, {0, 0, w, h}, 0, frame);
    // The overlay takes the display's size and sits over the picture rectangle inside it.
    auto paint = std::make_unique<CPaintLayer>(nullptr, image->Display().Width(), image->Display().Height(), frame);
    paint->SetRect(image->PictureRect());
    return std::make_unique<CImageDocument>("color://test", std::move(image), std::move(paint), host);
}
