#pragma once

// The speech balloon behind a balloon text box: a built-in picture stretched so that its text
// area, at the percentages of its shape, lies on the box.

#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>

#include <string>

class CTextBox;

struct BalloonShape {
    const char* name;
    int top, bottom, left, right; // percent of the picture around the text area
    win::SIZE default_box;
};

// The shape of "G_BALLOON1" to "G_BALLOON4", or none.
const BalloonShape* FindBalloonShape(const std::string& name);
// With the left and top given, the text area of a new balloon of that shape.
void GetBalloonTextRect(const std::string& name, win::RECT& rect);

enum BalloonTail : int { TAIL_AS_DRAWN = 0, TAIL_MIRRORED = 1, TAIL_FLIPPED = 2, TAIL_BOTH = 3 };
enum BalloonChange : int { BALLOON_NAME = 1, BALLOON_TAIL = 2, BALLOON_ALPHA = 4 };

class CQvBalloonItem {
public:
    // From the built-in picture of the name; a picture given instead (tests, the art script's
    // previews) is used as it is.
    CQvBalloonItem(const std::string& name, int tail, win::BYTE alpha, const BMPSurface* picture = nullptr);
    virtual ~CQvBalloonItem() = default;
    void SetShape(const std::string& name, int tail, win::BYTE alpha, int flags);
    void GetSettings(std::string& name, int& tail, win::BYTE& alpha) const;
    void Render();
    void Draw(win::HDC dc, const win::RECT& text) const;

    CTextBox* owner_ = nullptr;
    int left_margin_ = 0, top_margin_ = 0;
    const ImageSurface& DisplayPicture() const { return display_; }

private:
    std::string name_;
    int tail_;
    win::BYTE alpha_;
    ImageSurface picture_;
    ImageSurface display_;
};
