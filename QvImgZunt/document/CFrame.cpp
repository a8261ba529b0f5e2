/*
 * Holds the eight picture frames. MakeFrame picks the frame's class by number, then calls Place
 * with that number's row of kFrameSetups. Place sets margins, colour and minimum size, and reloads
 * the frame's own picture. Each class's Draw adds its decoration over the given rectangle and does
 * nothing when skip is set. Frames with a picture take it from a resource strip, and they draw
 * without it when it fails to load.
 */
#include <QvImgZunt/document/CFrame.h>

#include <QvImgZunt/imaging/ImageBlend.h>

#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>

using namespace win;

namespace {

// Outline rectangles and lines with a 1-pixel solid pen, the context's pen and brush restored.
class PenScope {
public:
    PenScope(HDC dc, COLORREF colour) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour))
    {
        old_pen_ = SelectObject(dc_, pen_);
        // The null brush makes Rectangle draw outlines only, leaving the inside as it was.
        old_brush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
    }
    ~PenScope()
    {
        SelectObject(dc_, old_brush_);
        SelectObject(dc_, old_pen_);
        DeleteObject(pen_);
    }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ old_pen_, old_brush_;
};

void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// A frame that draws a picture of its own, decoded from the named resource.
class PictureFrame : public CFrame {
public:
    explicit PictureFrame(const char* resource) : resource_(resource) {}
    void LoadPicture() override
    {
        picture_ = std::make_unique<ImageSurface>();
        // On a failed decode picture_ is reset, so Blend and frame 8's copies fall silent rather
        // than draw.
        if (!LoadImageResource(*picture_, resource_))
            picture_.reset();
    }
    void ReleasePicture() override { picture_.reset(); }

protected:
    // sx picks the cell of the frame's strip picture, which is laid out left to right; rows always
    // start at 0.
    void Blend(HDC dc, int x, int y, int w, int h, int sx) const
    {
        if (picture_)
            BlendBlt(dc, x, y, w, h, picture_->DC(), sx, 0, BLEND_SOURCE_ALPHA, 255);
    }
    const char* resource_;
    std::unique_ptr<ImageSurface> picture_;
};

// No decoration: the base Draw does nothing, so frame 1 is its margins and colour alone.
class CQvFrame1 : public CFrame {};

class CQvFrame2 : public CFrame {
public:
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        PenScope pen(dc, 0xAAAAAA);
        Rectangle(dc, l, t, l + w, t + h);
    }
};

class CQvFrame3 : public PictureFrame {
public:
    CQvFrame3() : PictureFrame("G_FRAME3") {}
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        const int r = l + w, b = t + h;
        // Four 12-pixel corner cells, taken from strip offsets 0, 12, 24 and 36.
        Blend(dc, l, t, 12, 12, 0);
        Blend(dc, r - 12, t, 12, 12, 12);
        Blend(dc, l, b - 12, 12, 12, 24);
        Blend(dc, r - 12, b - 12, 12, 12, 36);
    }
};

class CQvFrame4 : public PictureFrame {
public:
    CQvFrame4() : PictureFrame("G_FRAME4") {}
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        const int r = l + w, b = t + h;
        Blend(dc, l, t, 100, 100, 0);
        Blend(dc, r - 100, t, 100, 100, 100);
        Blend(dc, l, b - 100, 100, 100, 200);
        // The bottom-right piece is 150 pixels wide, from offset 300, while the other three are
        // 100 x 100.
        Blend(dc, r - 150, b - 100, 150, 100, 300);
    }
};

class CQvFrame5 : public CFrame {
public:
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        const int r = l + w, b = t + h;
        PenScope pen(dc, 0xFFFFFF);
        // Two outlines one pixel apart make a 2-pixel line. They stop 38 above the bottom,
        // matching this frame's 38-pixel bottom margin.
        Rectangle(dc, l + 6, t + 6, r - 6, b - 38);
        Rectangle(dc, l + 7, t + 7, r - 7, b - 38);
    }
};

class CQvFrame6 : public CFrame {
public:
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        const int r = l + w, b = t + h;
        const DWORD band = 0xC0FFFFFF;
        // The side bands start at t + 10 and are h - 20 tall, so the corners, already under the
        // top and bottom bands, are not blended twice.
        FillRectBlend(dc, l, t, w, 10, BLEND_SOURCE_ALPHA, band);
        FillRectBlend(dc, l, b - 10, w, 10, BLEND_SOURCE_ALPHA, band);
        FillRectBlend(dc, l, t + 10, 10, h - 20, BLEND_SOURCE_ALPHA, band);
        FillRectBlend(dc, r - 10, t + 10, 10, h - 20, BLEND_SOURCE_ALPHA, band);
        PenScope pen(dc, 0xFFFFFF);
        Rectangle(dc, l + 9, t + 9, r - 9, b - 9);
    }
};

class CQvFrame7 : public CFrame {
public:
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        const int r = l + w, b = t + h;
        {
            PenScope pen(dc, 0x646464);
            Rectangle(dc, l, t, r, b);
        }
        PenScope pen(dc, 0xE3E3E3);
        // The lines stop 10 short of each corner, and they use r - 1 and b - 1 because Rectangle's
        // right and bottom are exclusive.
        Line(dc, l, t + 10, l, b - 10);
        Line(dc, r - 1, t + 10, r - 1, b - 10);
        Line(dc, l + 10, t, r - 10, t);
        Line(dc, l + 10, b - 1, r - 10, b - 1);
    }
};

class CQvFrame8 : public PictureFrame {
public:
    CQvFrame8() : PictureFrame("G_FRAME8") {}
    void Draw(HDC dc, int w, int h, bool skip, int l, int t) override
    {
        if (skip)
            return;
        const int r = l + w, b = t + h;
        {
            PenScope pen(dc, 0xAAAAAA);
            // The outline stops 6 short of the right and bottom, leaving a 6-pixel strip for the
            // shadow.
            Rectangle(dc, l, t, r - 6, b - 6);
        }
        if (!picture_)
            return;
        // The shadow is copied, not blended: its pixels already hold the paper behind them.
        BitBlt(dc, r - 6, b - 6, 6, 6, picture_->DC(), 0, 0, SRCCOPY);
        // The shadow's sides stretch one 6-pixel row and one 6-pixel column of the strip's
        // top-left corner along the edges, starting 8 in from the top or left.
        StretchBlt(dc, r - 6, t + 8, 6, h - 14, picture_->DC(), 0, 0, 6, 1, SRCCOPY);
        StretchBlt(dc, l + 8, b - 6, w - 14, 6, picture_->DC(), 0, 0, 1, 6, SRCCOPY);
    }
};

struct FrameSetup {
    int left, top, right, bottom;
    COLORREF colour;
    int min_width, min_height;
    bool fixed;
};

// Row n - 1 holds frame n's margins (left, top, right, bottom), colour, minimum width and height,
// and fixed flag. For example, frame 8's right and bottom margins are 6 larger than its left and
// top, the width of its shadow strip.
constexpr FrameSetup kFrameSetups[8] = {
    {0, 0, 0, 0, 0xFFFFFF, 1, 1, false},     {8, 8, 8, 8, 0xFFFFFF, 16, 16, false},
    {0, 0, 0, 0, 0xFFFFFF, 24, 24, true},    {16, 16, 16, 16, 0xFFFFFF, 250, 200, true},
    {8, 8, 8, 38, 0x000000, 16, 16, false},  {0, 0, 0, 0, 0xFFFFFF, 20, 20, true},
    {8, 8, 8, 8, 0xFFFFFF, 16, 16, false},   {8, 8, 14, 14, 0xFFFFFF, 22, 22, false},
};

std::unique_ptr<CFrame> NewFrame(int number)
{
    switch (number) {
    case 1: return std::make_unique<CQvFrame1>();
    case 2: return std::make_unique<CQvFrame2>();
    case 3: return std::make_unique<CQvFrame3>();
    case 4: return std::make_unique<CQvFrame4>();
    case 5: return std::make_unique<CQvFrame5>();
    case 6: return std::make_unique<CQvFrame6>();
    case 7: return std::make_unique<CQvFrame7>();
    case 8: return std::make_unique<CQvFrame8>();
    }
    // Numbers outside 1 to 8 give nullptr, so MakeFrame never indexes kFrameSetups out of range.
    return nullptr;
}

} // namespace

void CFrame::Draw(HDC, int, int, bool, int, int) {}

bool CFrame::Place(int left, int top, int right, int bottom, COLORREF colour, int min_width, int min_height,
                   bool fixed)
{
    // The picture is released before the new settings and loaded after them, so placing a frame
    // again reloads its picture.
    ReleasePicture();
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    colour_ = colour;
    min_width_ = min_width;
    min_height_ = min_height;
    fixed_ = fixed;
    LoadPicture();
    return true;
}

std::unique_ptr<CFrame> MakeFrame(int number)
{
    std::unique_ptr<CFrame> frame = NewFrame(number);
    if (!frame)
        return nullptr;
    const FrameSetup& s = kFrameSetups[number - 1];
    frame->Place(s.left, s.top, s.right, s.bottom, s.colour, s.min_width, s.min_height, s.fixed);
    frame->cell_ = number - 1;
    return frame;
}

bool LoadImageResource(BMPSurface& surface, const char* name)
{
    // Resources come from the module holding this function, not from whichever program loaded it.
    HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(&LoadImageResource));
    HRSRC found = FindResource(module, name, "IMAGE_FILE");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!data)
        return false;
    // LoadMemory returning 0 counts as success; a missing resource, a failed load or a failed lock
    // gives false before any decode.
    return surface.LoadMemory(data, SizeofResource(module, found)) == 0;
}
