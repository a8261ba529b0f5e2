/*
 * Builds SWF movies from the output pictures: either a slide show with transitions, or a
 * two-picture flip driven by mouse-over buttons. Each picture is composited, saved as an
 * intermediate JPEG through COutputFiles' quality ladder and referenced from the movie by its
 * Linux path. The Stubs holder deletes those intermediate files on every exit. The stage is the
 * largest width and the largest height over all pictures. Finish reports the stage size and the
 * saved file's size through optional out-pointers.
 */
#include <QvImgZunt/output/CSwfComposer.h>

#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/OutputLimits.h>
#include <QvImgZunt/swf/EM_SWFColorOverEffect2D.h>
#include <QvImgZunt/swf/EM_SWFFrameAction.h>
#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/EM_SWFImageButton.h>
#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/SWFButtonCondAction.h>
#include <QvImgZunt/swf/SWFMovie.h>

#include <platform/gdi/Gdi.h>
#include <platform/kernel/File.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace win;

namespace {

constexpr WORD kSwfVersion = 6;
// Layer 0 holds the pictures, layer 1 the colour rectangles; layer 2 is not used.
constexpr int kSlideLayerBounds[] = {10, 10, 1000};
constexpr int kPictureLayer = 0;
constexpr int kColorLayer = 1;
constexpr int kFlipLayerBound = 256;
constexpr int kFlipFrames = 2;
constexpr DWORD kWhite = 0xFFFFFFFF;
constexpr DWORD kBlack = 0xFF000000;
// The longest transition, in seconds, into a picture and into the closing copy of the first.
constexpr float kLongestTransition = 1.5f;
constexpr float kLongestClosingTransition = 1.0f;
// Movement directions of the move effect for the pool's four slide effects.
constexpr int kDirectionEnterFromLeft = 3;
constexpr int kDirectionEnterFromRight = 5;
constexpr int kDirectionRiseFromBelow = 6;
constexpr int kDirectionDropFromAbove = 0;
constexpr BYTE kAllStates = SWFButton::kStateUp | SWFButton::kStateOver | SWFButton::kStateDown |
                            SWFButton::kStateHitTest;

// Maps a picture's effect to the transition object between two slides, or to nullptr for a cut.
// The move effects keep the incoming slide visible from their first frame.
std::unique_ptr<EM_SWFEffect> Transition(SWFMovie& movie, int effect, EM_SWFObject* from, EM_SWFObject* to,
                                         int frames, SIZE stage)
{
    auto move = [&](int direction) {
        auto e = std::make_unique<EM_SWFMoveEffect2D>(from, to, frames, direction, stage.cx, stage.cy);
        e->SetVisibleFromStart(true);
        return e;
    };
    switch (effect) {
    case CSwfComposer::EFFECT_FADE_WHITE:
        return std::make_unique<EM_SWFColorOverEffect2D>(&movie, from, to, frames, kColorLayer, kWhite);
    case CSwfComposer::EFFECT_FADE_BLACK:
        return std::make_unique<EM_SWFColorOverEffect2D>(&movie, from, to, frames, kColorLayer, kBlack);
    case CSwfComposer::EFFECT_TO_RIGHT: return move(kDirectionEnterFromLeft);
    case CSwfComposer::EFFECT_TO_LEFT: return move(kDirectionEnterFromRight);
    case CSwfComposer::EFFECT_UPWARD: return move(kDirectionRiseFromBelow);
    case CSwfComposer::EFFECT_DOWNWARD: return move(kDirectionDropFromAbove);
    default: return nullptr; // a cut, also for the mouse-over effect left from a flip setting
    }
}

// Deletes the intermediate pictures whatever way the composer leaves.
struct Stubs {
    ~Stubs()
    {
        for (const std::string& path : paths)
            DeleteFile(path.c_str());
    }
    std::vector<std::string> paths;
};

} // namespace

SIZE CSwfComposer::StageSize() const
{
    // Width and height are maxima taken separately, so a 400x100 picture and a 100x300 picture
    // give a 400x300 stage.
    SIZE stage{0, 0};
    IPictureComposite& composite = files_.Composite();
    for (int i = 0; i < composite.PictureCount(); i++) {
        const SIZE s = composite.PictureSize(i);
        stage.cx = std::max(stage.cx, s.cx);
        stage.cy = std::max(stage.cy, s.cy);
    }
    return stage;
}

BOOL CSwfComposer::MakeSwf(const std::string& path, int frame_rate, LONG* width, LONG* height, DWORD* size)
{
    const auto& pictures = files_.Pictures();
    // The flip movie needs exactly two pictures with the first set to mouse-over. In any other
    // case a mouse-over setting falls into the slide show, where it becomes a cut.
    if (pictures.size() == 2 && pictures[0].effect == EFFECT_MOUSE_OVER)
        return MakeFlipSwf(path, frame_rate, width, height, size);
    return MakeSlideShowSwf(path, frame_rate, width, height, size);
}

std::string CSwfComposer::WriteStagePicture(int picture, SIZE stage)
{
    ImageSurface composite, sheet;
    if (!files_.Composite().Compose(picture, composite) || sheet.CreateFilled(kWhite, stage.cx, stage.cy) != 0)
        return {};
    // The composite is centred on a white, stage-sized sheet: a 300x200 picture on a 400x300 stage
    // lands at (50, 50).
    BitBlt(sheet.DC(), (stage.cx - composite.Width()) / 2, (stage.cy - composite.Height()) / 2, composite.Width(),
           composite.Height(), composite.DC(), 0, 0, SRCCOPY);
    const std::string stub = MakeTempStub(files_.TempFolder(), output::kIntermediatePrefix);
    if (stub.empty())
        return {};
    // A failed save removes the stub here, because the caller records only stubs that were
    // written.
    if (!files_.SaveSurfaceJpegWithinLimit(stub, output::kLastQuality, output::kFirstQuality, sheet).written) {
        DeleteFile(stub.c_str());
        return {};
    }
    return stub;
}

BOOL CSwfComposer::Finish(const std::string& path, SIZE stage, LONG* width, LONG* height, DWORD* size, bool saved)
{
    if (width)
        *width = stage.cx;
    if (height)
        *height = stage.cy;
    // Success is judged by the file on disk. A save that reported success but left an empty or
    // missing file still returns FALSE.
    const DWORD written = saved ? QueryFileSize(path) : 0;
    if (size)
        *size = written;
    return written > 0 ? TRUE : FALSE;
}

BOOL CSwfComposer::MakeSlideShowSwf(const std::string& path, int frame_rate, LONG* width, LONG* height, DWORD* size)
{
    const auto& pictures = files_.Pictures();
    const SIZE stage = StageSize();
    const int count = static_cast<int>(pictures.size());
    if (count == 0 || frame_rate <= 0)
        return Finish(path, stage, width, height, size, false);
    // The frame rate as the first form computed it: through a single-precision frame time.
    const float d = 1.0f / static_cast<float>(frame_rate);
    // r and rf are the frame rate recovered from the float frame time. They can differ slightly
    // from frame_rate, and every frame count below is a truncated product with them.
    const double r = 1.0 / static_cast<double>(d);
    const float rf = static_cast<float>(r);
    // When the last picture has a transition, a closing copy of the first picture is appended, and
    // the header length gets half a second more.
    const bool closing = pictures.back().effect != EFFECT_NONE;
    double total = closing ? 0.5 : 0.0;
    for (const OutputPicture& p : pictures)
        total += p.seconds;

    SWFMovie movie;
    movie.SetHeader(kSwfVersion, stage.cx, stage.cy, static_cast<DWORD>(frame_rate), static_cast<int>(r * total));
    for (int bound : kSlideLayerBounds)
        movie.AddDepthLayer(bound);
    Stubs stubs;
    float elapsed = 0;
    int start = 0;
    EM_SWFObject* previous = nullptr;
    for (int k = 0; k < count + (closing ? 1 : 0); k++) {
        // k == count is the closing slide, which reuses picture 0 and its seconds.
        const int p = k == count ? 0 : k;
        const std::string stub = WriteStagePicture(p, stage);
        if (stub.empty())
            return Finish(path, stage, width, height, size, false);
        stubs.paths.push_back(stub);
        auto image = std::make_unique<EM_SWFImage>();
        image->Set(kPictureLayer, LinuxFilePath(stub), 0, 0, stage.cx, stage.cy);
        const float seconds = static_cast<float>(pictures[static_cast<std::size_t>(p)].seconds);
        elapsed += seconds;
        // Frame spans are cumulative. Slides of 2 and 3 seconds at 10 frames per second span
        // frames 0-20 and 20-50, each starting on the frame where the previous one ended.
        const int end = static_cast<int>(rf * elapsed);
        image->SetFrameSpan(start, end);
        start = end;
        EM_SWFObject* current = movie.AddObject(std::move(image));
        if (k > 0) {
            const float longest = k == count ? kLongestClosingTransition : kLongestTransition;
            // A transition lasts half of the shorter of the cap and the incoming slide's time, in
            // frames. A 3-second slide at 10 fps gives 1.5 * 0.5 * 10 = 7 frames after truncation.
            const int frames = static_cast<int>(std::min(longest, seconds) * 0.5f * rf);
            // The effect set on the previous picture governs the transition into this one.
            if (auto effect = Transition(movie, pictures[static_cast<std::size_t>(k - 1)].effect, previous, current,
                                         frames, stage))
                movie.AddEffect(std::move(effect));
        }
        previous = current;
    }
    return Finish(path, stage, width, height, size, movie.Save(LinuxFilePath(path)) != FALSE);
}

BOOL CSwfComposer::MakeFlipSwf(const std::string& path, int frame_rate, LONG* width, LONG* height, DWORD* size)
{
    IPictureComposite& composite = files_.Composite();
    const SIZE stage = StageSize();
    Stubs stubs;
    SIZE sizes[2]{};
    POINT places[2]{};
    for (int i = 0; i < 2; i++) {
        const std::string stub = MakeTempStub(files_.TempFolder(), output::kIntermediatePrefix);
        if (stub.empty())
            return Finish(path, stage, width, height, size, false);
        stubs.paths.push_back(stub);
        // Flip pictures are saved at their own size, not on a stage sheet, and are centred through
        // their button positions instead.
        if (!files_.SaveJpegWithinLimit(stub, output::kLastQuality, output::kFirstQuality, i).written)
            return Finish(path, stage, width, height, size, false);
        sizes[i] = composite.PictureSize(i);
        places[i] = {(stage.cx - sizes[i].cx) / 2, (stage.cy - sizes[i].cy) / 2};
    }

    SWFMovie movie;
    movie.AddDepthLayer(kFlipLayerBound);
    // The movie has two frames, and frame i shows button i. The stop action on frame 0 keeps the
    // movie from playing through on its own.
    movie.SetHeader(kSwfVersion, stage.cx, stage.cy, static_cast<DWORD>(frame_rate), kFlipFrames);
    auto stop = std::make_unique<EM_SWFFrameAction>();
    stop->Init(0, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    movie.AddFrameAction(std::move(stop));
    // Button i shows picture i on frame i; entering the first goes to the second, leaving the
    // second goes back. Each also hits where the other picture lies, so the two share one area.
    const WORD conditions[2] = {SWFButtonCondAction::kIdleToOverUp, SWFButtonCondAction::kOverUpToIdle};
    for (int i = 0; i < 2; i++) {
        const int other = 1 - i;
        auto button = std::make_unique<EM_SWFImageButton>();
        button->Set(0, places[i].x, places[i].y);
        button->AddStateImage(kAllStates, LinuxFilePath(stubs.paths[static_cast<std::size_t>(i)]), sizes[i].cx, sizes[i].cy);
        // Hit-area offsets are relative to the button's own position, so the area covers exactly
        // where the other picture lies.
        button->AddHitArea(places[other].x - places[i].x, places[other].y - places[i].y, sizes[other].cx,
                           sizes[other].cy);
        // Under its condition, each button both jumps to the other frame and stops there.
        button->AddAction(conditions[i], movie.AdoptAction(std::make_unique<SWFActionGotoFrame>(other)));
        button->AddAction(conditions[i], movie.AdoptAction(std::make_unique<SWFActionStop>()));
        button->SetFrameSpan(i, i);
        movie.AddObject(std::move(button));
    }
    return Finish(path, stage, width, height, size, movie.Save(LinuxFilePath(path)) != FALSE);
}
