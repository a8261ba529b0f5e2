// The canvas as a member uses it: the editor shown at 900 x 650 on a page with pictures in its
// pool, every tool driven with injected mouse and keyboard input, and each step checked in the
// picture's document and in the composite the output writes.

#include "ChoicesUI.h"
#include <tests/support/PictureFolder.h>
#include "EditorFixture.h"

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/framework/OleDropTarget.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <PngWriter.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/Pump.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace editor_test {
namespace {
using namespace win;
using testsupport::InjectPumping;

constexpr RECT kHostRect{0, 0, 900, 650};
constexpr DWORD kRed = 0xDC1E28;
const char* const kRound[] = {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."};
const char* const kSquare[] = {"#########", "#########", "#########", "#########", "#########",
                               "#########", "#########", "#########", "#########"};

DWORD Rgb(DWORD argb) { return argb & 0xFFFFFF; }
DWORD FromColorref(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

class CanvasInput : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        SetWindowPos(page_, nullptr, 0, 0, kHostRect.right, kHostRect.bottom, SWP_NOZORDER);
        ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
        ASSERT_EQ(control_.site->InPlaceActivate(page_, &kHostRect), S_OK);
        SetForegroundWindow(page_);
        round_.LoadRows(kRound, 7, BRUSH_SOLID);
        eraser_.LoadRows(kSquare, 9, BRUSH_ERASER);
        choices_ = std::make_unique<ChoicesUI>(control_.host->View());
        choices_->sign = "zunt.com";
        Canvas().SetEditorUI(choices_.get());
    }
    void TearDown() override
    {
        if (control_.host && choices_)
            Canvas().SetEditorUI(&control_.host->View().Palette());
        EditorFixture::TearDown();
    }

    CCanvas& Canvas() { return control_.host->View().Canvas(); }
    ChoicesUI& Choices() { return *choices_; }
    CImagePool& Pool() { return control_.host->Pool(); }
    CImageDocument& Doc(int i) { return *Pool().GetDocument(i); }

    void Load(const std::vector<SIZE>& sizes)
    {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < sizes.size(); i++)
            files.push_back(WritePicture("p" + std::to_string(loaded_++) + ".jpg", sizes[i].cx, sizes[i].cy,
                                         static_cast<int>(i) + 2));
        ASSERT_EQ(fw::DropFilesOnWindow(control_.Window(), files, {300, 300}), fw::DROPEFFECT_COPY);
        Pump();
    }

    // A point of the canvas (client plus scroll) on the screen.
    POINT Screen(POINT canvas)
    {
        const POINT s = Canvas().ScrollPosition();
        POINT p{canvas.x - s.x, canvas.y - s.y};
        ClientToScreen(Canvas().m_hWnd, &p);
        return p;
    }
    // A pixel of the current picture on the screen.
    POINT OnPicture(int x, int y)
    {
        const RECT r = Canvas().GetPictureRect(*Canvas().GetDocument());
        return Screen({r.left + x, r.top + y});
    }
    static POINT Plus(POINT p, int dx, int dy) { return {p.x + dx, p.y + dy}; }

    enum Keys { PLAIN = 0, SHIFT = 1, CTRL = 2 };
    bool Drag(POINT from, POINT to, int keys = PLAIN)
    {
        return InjectPumping([&] {
            if (keys & SHIFT)
                desktop::Key(VK_SHIFT, true);
            if (keys & CTRL)
                desktop::Key(VK_CONTROL, true);
            const bool ok = desktop::MouseMove(from) && desktop::Drag(from, to, 10);
            if (keys & SHIFT)
                desktop::Key(VK_SHIFT, false);
            if (keys & CTRL)
                desktop::Key(VK_CONTROL, false);
            return ok;
        });
    }
    bool Click(POINT p)
    {
        return InjectPumping([&] { return desktop::MouseMove(p) && desktop::Click(p); });
    }
    bool Press(POINT p)
    {
        return InjectPumping([&] { return desktop::MouseMove(p) && desktop::MouseButton(WM_LBUTTONDOWN, p); });
    }
    bool Release(POINT p)
    {
        return InjectPumping([&] { return desktop::MouseButton(WM_LBUTTONUP, p); });
    }
    bool Key(int key)
    {
        return InjectPumping([&] { return desktop::PressKey(key); });
    }
    bool Type(const std::u16string& text)
    {
        return InjectPumping([&] { return desktop::Type(text); });
    }
    // Crop, drill and mosaic: span the area with the button held, then click once more.
    bool Span(POINT from, POINT to) { return Drag(from, to) && Click(to); }

    DWORD CompositeAt(int index, int x, int y)
    {
        auto s = Canvas().RenderComposite(index);
        return s ? Rgb(s->Pixel(x, y)) : 0xDEADBEEF;
    }
    void Shot(const std::string& name)
    {
        UpdateWindow(page_);
        Pump();
        desktop::Image image;
        ASSERT_TRUE(desktop::CaptureWindow(page_, &image));
        std::string error;
        ASSERT_TRUE(::WritePng(testsupport::PictureFolder() + "/" + name, image, &error)) << error;
    }

    CBrushMask round_, eraser_;
    std::unique_ptr<ChoicesUI> choices_;
    int loaded_ = 0;
};

TEST_F(CanvasInput, AStrokeIsPaintedUndoneRedoneAndErased)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    CImageDocument& doc = Doc(0);
    Choices().tool = 112;
    Choices().brush = &round_;
    Choices().paint_colour = RGB(0xDC, 0x1E, 0x28);
    Canvas().SetPaintMode();
    ASSERT_EQ(Canvas().GetToolMode(), TOOL_PAINT);
    const DWORD under = Rgb(doc.Image().Display().Pixel(120, 120));

    ASSERT_TRUE(Drag(OnPicture(40, 120), OnPicture(200, 120)));
    EXPECT_EQ(doc.Paint().Surface().Pixel(120, 120), 0xFF000000u | kRed);
    EXPECT_EQ(doc.Paint().Surface().Pixel(40, 117), 0xFF000000u | kRed) << "the first dab";
    EXPECT_EQ(doc.Paint().Surface().Pixel(120, 110) >> 24, 0u) << "above the tip";
    EXPECT_EQ(CompositeAt(0, 120, 120), kRed);
    EXPECT_EQ(Rgb(Canvas().Offscreen().Pixel(60 + 120, 80 + 120)), kRed) << "on the screen";
    EXPECT_EQ(doc.Commands().DoneCount(), 1);

    Canvas().Undo();
    EXPECT_EQ(doc.Paint().Surface().Pixel(120, 120) >> 24, 0u);
    EXPECT_EQ(CompositeAt(0, 120, 120), under);
    Canvas().Redo();
    EXPECT_EQ(CompositeAt(0, 120, 120), kRed);

    Choices().brush = &eraser_;
    ASSERT_TRUE(Drag(OnPicture(30, 120), OnPicture(210, 120)));
    for (int x : {40, 120, 200})
        EXPECT_EQ(doc.Paint().Surface().Pixel(x, 120) >> 24, 0u) << x;
    EXPECT_EQ(CompositeAt(0, 120, 120), under);
    EXPECT_EQ(doc.Commands().DoneCount(), 2);
    Canvas().Undo();
    EXPECT_EQ(CompositeAt(0, 120, 120), kRed) << "the erasing comes back undone";
}

TEST_F(CanvasInput, AreaToolsTakeTheSpannedAreaOnTheSecondClick)
{
    struct Case {
        const char* what;
        void (CCanvas::*enter)();
        POINT from, to; // picture pixels
        SIZE size;      // the picture's size afterwards
        POINT white;    // a pixel that is white afterwards, or (-1, -1)
        int done;       // commands on the stack
    };
    const Case cases[] = {
        {"crop", &CCanvas::SetCropMode, {50, 40}, {250, 190}, {200, 150}, {-1, -1}, 1},
        {"drill a hole", &CCanvas::SetDrillMode, {100, 60}, {180, 140}, {360, 240}, {140, 100}, 1},
        {"drill a full-width strip off the top", &CCanvas::SetDrillMode, {-20, -20}, {380, 60}, {360, 180}, {-1, -1}, 1},
        {"an area beside the picture", &CCanvas::SetCropMode, {-50, -50}, {-10, -10}, {360, 240}, {-1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
        Pool().SetCurrent(Pool().GetCount() - 1);
        CImageDocument& doc = *Canvas().GetDocument();
        (Canvas().*c.enter)();
        ASSERT_TRUE(Drag(OnPicture(c.from.x, c.from.y), OnPicture(c.to.x, c.to.y)));
        EXPECT_EQ(Canvas().GetAreaState(), AREA_SPANNED);
        EXPECT_EQ(GetCapture(), Canvas().m_hWnd) << "the mouse stays captured for the second click";
        // The tip asks for the second click beside the pointer.
        HWND tip = FindWindow("QvImgZuntCanvasTip", nullptr);
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(IsWindowVisible(tip));
        RECT where{};
        GetWindowRect(tip, &where);
        const POINT pointer = OnPicture(c.to.x, c.to.y);
        EXPECT_EQ(where.left, pointer.x + 10);
        EXPECT_EQ(where.top, pointer.y + 5);
        ASSERT_TRUE(Click(OnPicture(c.to.x, c.to.y)));
        EXPECT_FALSE(IsWindowVisible(tip));
        EXPECT_EQ(Canvas().GetToolMode(), TOOL_SELECT);
        EXPECT_EQ(doc.GetImageWidth(), c.size.cx);
        EXPECT_EQ(doc.GetImageHeight(), c.size.cy);
        EXPECT_EQ(doc.Commands().DoneCount(), c.done);
        if (c.white.x >= 0) {
            EXPECT_EQ(CompositeAt(Pool().GetCount() - 1, c.white.x, c.white.y), 0xFFFFFFu);
            EXPECT_NE(CompositeAt(Pool().GetCount() - 1, c.white.x - 45, c.white.y), 0xFFFFFFu);
        }
    }
}

TEST_F(CanvasInput, MosaicCoversOnlyTheArea)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    auto before = Canvas().RenderComposite(0);
    Canvas().SetMosaicMode();
    ASSERT_TRUE(Span(OnPicture(200, 100), OnPicture(300, 200)));
    auto after = Canvas().RenderComposite(0);
    int changed_inside = 0, changed_outside = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 360; x++) {
            const bool differs = before->Pixel(x, y) != after->Pixel(x, y);
            (x >= 200 && x < 300 && y >= 100 && y < 200 ? changed_inside : changed_outside) += differs;
        }
    EXPECT_GT(changed_inside, 1000);
    EXPECT_EQ(changed_outside, 0);
    for (int x = 201; x < 205; x++)
        EXPECT_EQ(after->Pixel(x, 151), after->Pixel(200, 150)) << "one block of five: " << x;
    Canvas().Undo();
    EXPECT_EQ(Canvas().RenderComposite(0)->Pixel(250, 150), before->Pixel(250, 150));
}

TEST_F(CanvasInput, TheEyedropperPicksTheColourUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    Canvas().SetEyedropperMode();
    const int releases = Choices().eyedropper_releases;
    ASSERT_TRUE(Click(OnPicture(300, 220)));
    EXPECT_EQ(Choices().picked, RGB(Rgb(Doc(0).Image().Display().Pixel(300, 220)) >> 16,
                                    Rgb(Doc(0).Image().Display().Pixel(300, 220)) >> 8 & 0xFF,
                                    Doc(0).Image().Display().Pixel(300, 220) & 0xFF));
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_SELECT);
    EXPECT_EQ(Choices().eyedropper_releases, releases + 1);
}

TEST_F(CanvasInput, ATextBoxIsTypedInWithTheChosenFontAndColour)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    Choices().text_size = 28;
    Choices().bold = true;
    Choices().text_colour = RGB(250, 250, 40);
    CTextBox* box = Canvas().InsertTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_TEXT_EDIT);
    ASSERT_TRUE(Type(u"바다 Sea"));
    std::string text;
    for (const TextRun& run : box->Text().Runs())
        text += run.text;
    EXPECT_EQ(text, "바다 Sea");
    EXPECT_TRUE(box->Text().Runs()[0].format.bold);
    // The box grew to its text; somewhere inside it the text's colour.
    const RECT r = box->GetRect();
    EXPECT_GT(r.right - r.left, 80);
    auto composite = Canvas().RenderComposite(0);
    int yellow = 0;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            yellow += Rgb(composite->Pixel(x, y)) == 0xFAFA28;
    EXPECT_GT(yellow, 40);

    // Click elsewhere, then back into the text past its end: typing goes on there.
    ASSERT_TRUE(Click(OnPicture(300, 220)));
    EXPECT_EQ(Canvas().GetSelection(), nullptr);
    ASSERT_TRUE(Click(OnPicture(r.right - 3, r.bottom - 3)));
    EXPECT_EQ(Canvas().GetSelection(), box);
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_TEXT_EDIT);
    ASSERT_TRUE(Type(u"!?"));
    EXPECT_EQ(box->Text().Runs()[0].text, "바다 Sea!?");
    // Undo takes back the typing first, one place's typing at a time, then the box.
    Canvas().Undo();
    EXPECT_EQ(box->Text().Runs()[0].text, "바다 Sea");
    Canvas().Undo();
    EXPECT_TRUE(box->Text().Runs().empty() || box->Text().Runs()[0].text.empty());
    Canvas().Redo();
    EXPECT_EQ(box->Text().Runs()[0].text, "바다 Sea");
    Canvas().Undo();
    Canvas().Undo();
    EXPECT_TRUE(Doc(0).Components().empty()) << "the box itself was the last command";
}

TEST_F(CanvasInput, ATextBoxEditRequestIsTakenForTheCanvassOwnBoxesOnly)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    CTextBox* box = Canvas().InsertTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(Click(OnPicture(300, 220)));
    ASSERT_EQ(Canvas().GetSelection(), nullptr);
    // Another process sends the request with numbers of its own for the box.
    const std::string canvas = std::to_string(reinterpret_cast<uintptr_t>(Canvas().m_hWnd));
    EXPECT_EQ(testsupport::DeliverFromDesktopTool(DESKTOP_TOOL, canvas, {{"0x040F", true}, {"0x040F", false}}, 2), "");
    Pump();
    EXPECT_EQ(Canvas().GetSelection(), nullptr);
    // The box's own request still enters its editing.
    SendMessage(Canvas().m_hWnd, WM_TEXTBOX_EDIT, reinterpret_cast<WPARAM>(static_cast<CComponent*>(box)), 0);
    EXPECT_EQ(Canvas().GetSelection(), box);
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_TEXT_EDIT);
}

// A drag inside a box's text selects as it does in any rich edit: from the press to where the
// mouse goes, also past the box's edge, and the format then goes to those characters only.
TEST_F(CanvasInput, ADragInsideATextBoxSelectsItsCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    Choices().text_size = 24;
    Choices().text_colour = RGB(220, 30, 30);
    CTextBox* box = Canvas().InsertTextBox();
    ASSERT_NE(box, nullptr);
    // Eight characters of 24 pixels wrap in the box's 110 pixels after the fourth.
    ASSERT_TRUE(Type(u"가나다라마바사아"));
    const RECT r = box->GetRect();
    const int first_line = r.top + 8, middle_x = (r.left + r.right) / 2;
    CharFormat blue = box->Text().Runs().at(0).format;
    blue.colour = RGB(30, 40, 230);
    auto colour_selection = [&] {
        box->SetCharFormat(blue, 0x40000000u); // the colour only
        std::vector<std::pair<std::string, COLORREF>> runs;
        for (const TextRun& run : box->Text().Runs())
            runs.emplace_back(run.text, run.format.colour);
        return runs;
    };

    // The first press reaches the canvas, which selects the box and hands the press on.
    ASSERT_TRUE(Click(OnPicture(300, 220)));
    ASSERT_EQ(Canvas().GetSelection(), nullptr);
    ASSERT_TRUE(Drag(OnPicture(r.left + 2, first_line), OnPicture(middle_x, first_line)));
    EXPECT_EQ(Canvas().GetSelection(), box);
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_TEXT_EDIT);
    auto runs = colour_selection();
    ASSERT_EQ(runs.size(), 2u) << "the dragged characters, then the rest";
    EXPECT_EQ(runs[0].first, "가나");
    EXPECT_EQ(runs[0].second, RGB(30, 40, 230));
    EXPECT_EQ(runs[1].second, RGB(220, 30, 30));

    // Now the box's own window takes the press. From the middle out past the right edge: the
    // rest of the first line.
    ASSERT_TRUE(Drag(OnPicture(middle_x, first_line), OnPicture(r.right + 40, first_line)));
    runs = colour_selection();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], std::make_pair(std::string("가나다라"), RGB(30, 40, 230)));
    EXPECT_EQ(runs[1], std::make_pair(std::string("마바사아"), RGB(220, 30, 30)));

    // From the start out below the box: everything.
    ASSERT_TRUE(Drag(OnPicture(r.left + 2, first_line), OnPicture(r.right - 2, r.bottom + 40)));
    runs = colour_selection();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].second, RGB(30, 40, 230));
}

// A format given to the selected characters only: the composite and the saved file show both
// formats where their characters are, and the format is one step of the box's undo, before the
// typing (Enter included) that came between two clicks.
TEST_F(CanvasInput, FormatsOfSelectedCharactersReachTheCompositeAndTheFile)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    Choices().text_size = 24;
    Choices().text_colour = RGB(220, 30, 30);
    CTextBox* box = Canvas().InsertTextBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(Type(u"가나다라"));
    ASSERT_TRUE(Key(VK_RETURN));
    ASSERT_TRUE(Type(u"마바사아"));
    // The second line selected as a member would: Shift+Home.
    ASSERT_TRUE(InjectPumping(
        [] { return desktop::Key(VK_SHIFT, true) && desktop::PressKey(VK_HOME) && desktop::Key(VK_SHIFT, false); }));
    CharFormat blue = box->Text().Runs().at(0).format;
    blue.colour = RGB(30, 40, 230);
    blue.twips = blue.twips * 3 / 2;
    box->SetCharFormat(blue, 0x40000000u | 0x80000000u); // colour and size
    const std::vector<TextRun> runs = box->Text().Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "가나다라\n");
    EXPECT_EQ(runs[1].text, "마바사아");
    EXPECT_EQ(runs[1].format.colour, RGB(30, 40, 230));
    EXPECT_GT(runs[1].format.twips, runs[0].format.twips);
    EXPECT_EQ(runs[0].format.colour, RGB(220, 30, 30));

    // Red and blue ink counted in the box's upper and lower halves.
    struct Ink {
        int red_top = 0, red_bottom = 0, blue_top = 0, blue_bottom = 0;
    };
    auto count = [&](const ImageSurface& s, int tolerance) {
        Ink ink;
        const RECT r = box->GetRect();
        const int middle = r.top + 30; // the first line, 24 pixels high, ends above it
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, s.Height()); y++)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.Width()); x++) {
                const DWORD p = Rgb(s.Pixel(x, y));
                const int red = p >> 16 & 0xFF, green = p >> 8 & 0xFF, b = p & 0xFF;
                const bool is_red = red >= 220 - tolerance && green <= 30 + tolerance && b <= 30 + tolerance;
                const bool is_blue = b >= 230 - tolerance && red <= 30 + tolerance && green <= 40 + tolerance;
                (y < middle ? ink.red_top : ink.red_bottom) += is_red;
                (y < middle ? ink.blue_top : ink.blue_bottom) += is_blue;
            }
        return ink;
    };
    auto composite = Canvas().RenderComposite(0);
    ASSERT_NE(composite, nullptr);
    Ink shown = count(*composite, 0);
    EXPECT_GT(shown.red_top, 40);
    EXPECT_GT(shown.blue_bottom, 40);
    EXPECT_EQ(shown.blue_top, 0);
    EXPECT_EQ(shown.red_bottom, 0);
    const RECT grown = box->GetRect();
    EXPECT_GT(grown.bottom - grown.top, 24 + 36) << "the larger second line made the box taller";

    const std::string path = (std::filesystem::temp_directory_path() / "qvimg-canvas-formats.jpg").string();
    ASSERT_TRUE(Canvas().SaveImage(&Doc(0), path, 95));
    ImageSurface file;
    ASSERT_EQ(file.LoadFile(path.c_str()), 0);
    std::filesystem::remove(path);
    Ink saved = count(file, 60);
    EXPECT_GT(saved.red_top, 20);
    EXPECT_GT(saved.blue_bottom, 20);
    EXPECT_LT(saved.blue_top, 3);
    EXPECT_LT(saved.red_bottom, 3);

    struct Step {
        void (CCanvas::*act)();
        bool blue_line, any_text;
    } steps[] = {
        {&CCanvas::Undo, false, true}, // the format goes
        {&CCanvas::Redo, true, true},  // and comes back
        {&CCanvas::Undo, false, true},
        {&CCanvas::Undo, false, false}, // both lines were typed between two clicks: one step
    };
    for (const Step& step : steps) {
        (Canvas().*step.act)();
        auto after = Canvas().RenderComposite(0);
        ASSERT_NE(after, nullptr);
        const Ink ink = count(*after, 0);
        EXPECT_EQ(ink.blue_bottom > 40, step.blue_line);
        EXPECT_EQ(ink.red_top > 40, step.any_text);
    }
    EXPECT_EQ(Doc(0).Components().size(), 1u) << "the box itself is still there";
}

TEST_F(CanvasInput, AStickerIsMovedResizedNudgedRotatedAndDeleted)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    CImageDocument& doc = Doc(0);
    Choices().tool = 116;
    Choices().clipart = "G_CLIPART5";
    auto* sticker = dynamic_cast<CClipart*>(Canvas().InsertClipart());
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(Canvas().GetToolMode(), TOOL_COMPONENT);
    const RECT r0 = sticker->GetRect();
    const int w = r0.right - r0.left;

    ASSERT_TRUE(Drag(OnPicture(r0.left + 20, r0.top + 20), OnPicture(r0.left + 60, r0.top + 50)));
    EXPECT_EQ(sticker->GetRect().left, r0.left + 40);
    EXPECT_EQ(sticker->GetRect().top, r0.top + 30);
    ASSERT_TRUE(Key(VK_RIGHT));
    EXPECT_EQ(sticker->GetRect().left, r0.left + 41);
    // The bottom-right handle, grabbed at its outermost pixel.
    const RECT r1 = sticker->GetRect();
    ASSERT_TRUE(Drag(OnPicture(r1.right + 5, r1.bottom + 5), OnPicture(r1.right + 25, r1.bottom + 15)));
    EXPECT_EQ(sticker->GetRect().right - sticker->GetRect().left, w + 20);
    EXPECT_EQ(sticker->GetRect().bottom - sticker->GetRect().top, w + 10);
    EXPECT_EQ(doc.Commands().DoneCount(), 4);
    // The sticker is on the picture where the composite draws it.
    const RECT r2 = sticker->GetRect();
    EXPECT_NE(CompositeAt(0, (r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2),
              Rgb(doc.Image().Display().Pixel((r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2)));

    Canvas().Rotate(true);
    EXPECT_EQ(sticker->Rotation(), 1);
    EXPECT_EQ(doc.GetImageWidth(), 360) << "the sticker turned, not the picture";

    ASSERT_TRUE(Key(VK_DELETE));
    EXPECT_EQ(control_.prompts.messages.back(), "스티커를 삭제하시겠습니까?");
    EXPECT_TRUE(doc.Components().empty());
    Canvas().Undo();
    EXPECT_EQ(doc.Components().size(), 1u);
    for (int i = 0; i < 5; i++)
        Canvas().Undo();
    EXPECT_TRUE(doc.Components().empty());
    EXPECT_EQ(doc.Commands().DoneCount(), 0);
}

TEST_F(CanvasInput, PictureOperationsAndDeletingThePicture)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}, {300, 200}}));
    Pool().SetCurrent(0);
    CImageDocument& doc = Doc(0);
    Canvas().Rotate(false);
    EXPECT_EQ(doc.GetImageWidth(), 240);
    Canvas().ResizeImage(180);
    EXPECT_EQ(doc.GetImageWidth(), 180);
    EXPECT_EQ(doc.GetImageHeight(), 270);
    Canvas().ResizeImage(180);
    EXPECT_EQ(doc.Commands().DoneCount(), 2) << "the same width again is no edit";
    Canvas().SetEffect(EFFECT_GREY, false);
    const DWORD grey = CompositeAt(0, 100, 60);
    EXPECT_EQ(grey >> 16, grey & 0xFF);
    EXPECT_EQ(Doc(1).Image().Effects(), 0u);
    Canvas().SetFrame(control_.host->View().Frame(2), false);
    EXPECT_EQ(doc.Image().Frame(), control_.host->View().Frame(2));
    Canvas().Undo();
    EXPECT_EQ(doc.GetImageWidth(), 240);
    Canvas().Reset();
    EXPECT_EQ(doc.GetImageWidth(), 360);
    EXPECT_EQ(doc.Commands().DoneCount(), 0);
    // With its file gone, a reset keeps the picture and its edits.
    Canvas().Rotate(true);
    std::filesystem::remove(LinuxPath("p0.jpg"));
    Canvas().Reset();
    EXPECT_EQ(doc.GetImageWidth(), 240);
    EXPECT_EQ(doc.Commands().DoneCount(), 1);

    ASSERT_TRUE(Click(OnPicture(10, 10)));
    ASSERT_TRUE(Key(VK_DELETE));
    EXPECT_EQ(control_.prompts.messages.back(), "이미지를 삭제하시겠습니까?");
    EXPECT_EQ(Pool().GetCount(), 1);
}

// The domain stamp: the sign near the picture's bottom-left corner, moved by mouse and keys
// without undo entries, deleted after a question.
TEST_F(CanvasInput, TheStampMovesWithoutUndoAndIsDeletedOnRequest)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    CImageDocument& doc = Doc(0);
    Choices().sign = "zunt.com";
    Choices().text_colour = RGB(255, 255, 255);
    CTextBox* stamp = Canvas().InsertStamp();
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(Canvas().InsertStamp(), nullptr) << "one stamp per picture";
    EXPECT_EQ(Canvas().GetStampBox(), stamp);
    EXPECT_EQ(Canvas().GetSelection(), stamp);
    const RECT r = stamp->GetRect();
    EXPECT_EQ(r.left, 20);
    EXPECT_GT(r.top, 240 - 40);
    EXPECT_LT(r.bottom, 240);
    int white = 0;
    auto composite = Canvas().RenderComposite(0);
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            white += Rgb(composite->Pixel(x, y)) != Rgb(doc.Image().Display().Pixel(x, y));
    EXPECT_GT(white, 40) << "the sign is drawn";

    ASSERT_TRUE(Drag(OnPicture(r.left + 5, r.top + 5), OnPicture(r.left + 65, r.top - 25)));
    EXPECT_EQ(stamp->GetRect().left, r.left + 60);
    EXPECT_EQ(stamp->GetRect().top, r.top - 30);
    ASSERT_TRUE(Key(VK_UP));
    EXPECT_EQ(stamp->GetRect().top, r.top - 31);
    EXPECT_EQ(doc.Commands().DoneCount(), 0);

    ASSERT_TRUE(Key(VK_DELETE));
    EXPECT_EQ(control_.prompts.messages.back(), "도메인을 삭제하시겠습니까?");
    EXPECT_EQ(doc.Stamp(), nullptr);
    EXPECT_EQ(Canvas().GetSelection(), nullptr);
}

// The selected stamp's frame lies around its sign with a clear margin: no pixel that the sign
// changes on the screen changes again when the frame is shown, and no pixel of the frame comes
// within two pixels of the sign, in the palette's first look and in a large bold one.
TEST_F(CanvasInput, TheSelectedStampsFrameLeavesItsSignReadable)
{
    ASSERT_NO_FATAL_FAILURE(Load({{360, 240}}));
    struct Case {
        const char* sign;
        int size;
        bool bold;
        COLORREF colour;
        const char* shot;
    } cases[] = {
        {"photo.haneul.kr", 12, false, RGB(0, 0, 0), "qvimgzunt-canvas-stamp-selected.png"},
        {"한글사진관.kr/{jy}", 24, true, RGB(255, 255, 255), "qvimgzunt-canvas-stamp-selected-large.png"},
    };
    constexpr int kClear = 2;
    auto screen = [&](desktop::Image& image) {
        InvalidateRect(Canvas().m_hWnd, nullptr, FALSE);
        UpdateWindow(page_);
        Pump();
        return desktop::CaptureWindow(page_, &image);
    };
    RECT page{};
    GetWindowRect(page_, &page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sign);
        desktop::Image plain, selected, deselected;
        ASSERT_TRUE(screen(plain));
        Choices().sign = c.sign;
        Choices().text_size = c.size;
        Choices().bold = c.bold;
        Choices().text_colour = c.colour;
        CTextBox* stamp = Canvas().InsertStamp();
        ASSERT_NE(stamp, nullptr);
        ASSERT_EQ(Canvas().GetSelection(), stamp);
        ASSERT_TRUE(screen(selected));
        ASSERT_NO_FATAL_FAILURE(Shot(c.shot));
        Canvas().Select(nullptr);
        ASSERT_TRUE(screen(deselected));
        // The stamp's surroundings on the screen, wide enough for its frame.
        const RECT r = stamp->GetRect();
        const POINT from = OnPicture(r.left - 12, r.top - 12), to = OnPicture(r.right + 12, r.bottom + 12);
        const int left = from.x - page.left, top = from.y - page.top;
        const int width = to.x - from.x, height = to.y - from.y;
        auto at = [&](const desktop::Image& image, int x, int y) {
            return Rgb(image.pixels[static_cast<std::size_t>(top + y) * image.width + left + x]);
        };
        std::vector<bool> sign(static_cast<std::size_t>(width) * height), frame(sign.size());
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                sign[y * width + x] = at(deselected, x, y) != at(plain, x, y);
                frame[y * width + x] = at(selected, x, y) != at(deselected, x, y);
            }
        int letters = 0, framed = 0, covered = 0, crowded = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                framed += frame[y * width + x];
                if (!sign[y * width + x])
                    continue;
                letters++;
                covered += frame[y * width + x];
                bool near = false;
                for (int dy = -kClear; dy <= kClear; dy++)
                    for (int dx = -kClear; dx <= kClear; dx++) {
                        const int nx = x + dx, ny = y + dy;
                        near |= nx >= 0 && ny >= 0 && nx < width && ny < height && frame[ny * width + nx];
                    }
                crowded += near;
            }
        EXPECT_GT(letters, 60) << "the sign is drawn";
        EXPECT_GT(framed, 200) << "the frame is drawn";
        EXPECT_EQ(covered, 0) << "pixels of the sign under the frame";
        EXPECT_EQ(crowded, 0) << "pixels of the sign within " << kClear << " pixels of the frame";
        Doc(0).DeleteStamp();
    }
}

// Each effect and each frame changes the composite; taking the effect off, or going back to no
// frame, gives the plain picture again.
TEST_F(CanvasInput, EveryEffectAndFrameShowsInTheComposite)
{
    ASSERT_NO_FATAL_FAILURE(Load({{240, 160}}));
    CImageDocument& doc = Doc(0);
    auto plain = Canvas().RenderComposite(0);
    auto pixels = [](const BMPSurface& s) {
        std::vector<DWORD> out{static_cast<DWORD>(s.Width()), static_cast<DWORD>(s.Height())};
        for (int y = 0; y < s.Height(); y++)
            out.insert(out.end(), s.Row(y), s.Row(y) + s.Width());
        return out;
    };
    const auto before = pixels(*plain);
    for (unsigned flag : {EFFECT_AUTO_LEVELS, EFFECT_SOFT_GLOW, EFFECT_GREY, EFFECT_SEPIA, EFFECT_GRAIN, EFFECT_MOSAIC,
                          EFFECT_SHARPEN}) {
        Canvas().SetEffect(flag, false);
        EXPECT_NE(pixels(*Canvas().RenderComposite(0)), before) << flag;
        Canvas().SetEffect(0, false);
        EXPECT_EQ(pixels(*Canvas().RenderComposite(0)), before) << flag;
    }
    for (int n = 2; n <= 8; n++) {
        CFrame* frame = control_.host->View().Frame(n);
        Canvas().SetFrame(frame, false);
        EXPECT_EQ(doc.Image().Frame(), frame);
        EXPECT_NE(pixels(*Canvas().RenderComposite(0)), before) << n;
    }
    Canvas().SetFrame(control_.host->View().Frame(1), false);
    EXPECT_EQ(pixels(*Canvas().RenderComposite(0)), before);
}

// Three 200 x 150 pictures on the sheet at (0, 0), (145, 72) and (290, 145).
class MergedCanvas : public CanvasInput {
protected:
    void SetUp() override
    {
        CanvasInput::SetUp();
        ASSERT_NO_FATAL_FAILURE(Load({{200, 150}, {200, 150}, {200, 150}}));
        control_.host->SetMergedView(true);
        Pump();
        ASSERT_EQ(Doc(2).Origin(), POINT({290, 145}));
    }
};

TEST_F(MergedCanvas, ADraggedPictureSnapsWithinElevenPixelsUnlessShiftIsHeld)
{
    struct Case {
        int dx;
        int keys;
        LONG left; // picture 2's left edge afterwards
    };
    // Picture 1's right edge is at 345; picture 2's left starts at 290.
    const Case cases[] = {{66, CTRL, 345}, {44, CTRL, 345}, {67, CTRL, 357}, {66, SHIFT | CTRL, 356}, {0, CTRL, 290}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Doc(2).SetOrigin(290, 145);
        Pool().SetCurrent(2);
        const int done = Doc(2).Commands().DoneCount();
        const POINT grab = Screen({330, 200});
        ASSERT_TRUE(Drag(grab, Plus(grab, c.dx, 0), c.keys));
        EXPECT_EQ(Doc(2).Origin().x, c.left);
        EXPECT_EQ(Doc(2).Origin().y, 145);
        EXPECT_EQ(Doc(2).Commands().DoneCount(), done + (c.left != 290 ? 1 : 0)) << "no move, no command";
        EXPECT_EQ(Canvas().GetToolMode(), TOOL_SELECT);
    }
}

// Snapping to the same edge of a neighbour: 11 pixels from its left (or top) edge the dragged
// picture goes flush, 12 pixels from it the picture stays where it was let go. The pictures'
// other edges are far apart, so only the edge under test can snap.
TEST_F(CanvasInput, ADraggedPictureSnapsToTheSameEdgeAtElevenPixelsNotTwelve)
{
    // On the sheet: 200 x 150 at (0, 0), 240 x 110 at (145, 72), 160 x 190 at (290, 145).
    ASSERT_NO_FATAL_FAILURE(Load({{200, 150}, {240, 110}, {160, 190}}));
    control_.host->SetMergedView(true);
    Pump();
    ASSERT_EQ(Doc(1).Origin(), POINT({145, 72}));
    struct Case {
        const char* edge;
        int dx, dy;
        POINT expected; // picture 2's origin afterwards
    } cases[] = {
        {"left, 11", -134, 0, {145, 145}},
        {"left, 12", -133, 0, {157, 145}},
        {"top, 11", 0, -62, {290, 72}},
        {"top, 12", 0, -61, {290, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        Doc(2).SetOrigin(290, 145);
        Pool().SetCurrent(2);
        const POINT grab = Screen({330, 300});
        ASSERT_TRUE(Drag(grab, Plus(grab, c.dx, c.dy), CTRL));
        EXPECT_EQ(Doc(2).Origin(), c.expected);
    }
}

// The sheet (580 x 295 here, no frame margins) pulls a picture to its own edges only: a picture
// dragged nearly off it, its trailing edge 11 pixels inside the sheet's opposite edge, stays where
// it was let go. Each drop keeps clear of the neighbours, whose opposite edges would snap;
// positions are read against picture 0, which no drop moves.
TEST_F(MergedCanvas, TheSheetSnapsAPictureToItsSameSideEdgesOnly)
{
    ASSERT_TRUE(Canvas().GetCompositionRect() == RECT({0, 0, 580, 295}));
    struct Case {
        const char* edge;
        POINT grab; // on picture 2 only
        int dx, dy;
        POINT expected; // picture 2's origin less picture 0's afterwards
    } cases[] = {
        {"right edge 11 right of the sheet's left", {470, 200}, -479, 40, {-189, 185}},
        {"right edge 12 right of the sheet's left", {470, 200}, -478, 40, {-188, 185}},
        {"left edge 11 left of the sheet's right", {295, 280}, 279, 0, {569, 145}},
        {"left edge 12 left of the sheet's right", {295, 280}, 278, 0, {568, 145}},
        {"top edge 11 below the sheet's bottom", {400, 150}, 0, 161, {290, 306}},
        {"top edge 12 below the sheet's bottom", {400, 150}, 0, 162, {290, 307}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        Doc(2).SetOrigin(290, 145);
        Pool().SetCurrent(2);
        const POINT grab = Screen(c.grab);
        ASSERT_TRUE(Drag(grab, Plus(grab, c.dx, c.dy), CTRL));
        const POINT o = Doc(2).Origin(), first = Doc(0).Origin();
        EXPECT_EQ(POINT({o.x - first.x, o.y - first.y}), c.expected);
    }
}

TEST_F(MergedCanvas, APressPicksThePictureAndACornerHandleResizesIt)
{
    // Picture 1's top-left handle covers (140, 67)-(146, 73): what is drawn is what is grabbed.
    struct Case {
        POINT at;
        int mode;
        int current;
    };
    const Case cases[] = {{{140, 67}, TOOL_RESIZE_PICTURE, 1}, {{145, 72}, TOOL_RESIZE_PICTURE, 1},
                          {{146, 73}, TOOL_MOVE_PICTURE, 1}, {{139, 66}, TOOL_MOVE_PICTURE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        Pool().SetCurrent(1);
        Pump();
        ASSERT_TRUE(Press(Screen(c.at)));
        EXPECT_EQ(Canvas().GetToolMode(), c.mode);
        EXPECT_EQ(Canvas().GetDocument(), Pool().GetDocument(c.current));
        ASSERT_TRUE(Release(Screen(c.at)));
        EXPECT_EQ(Doc(1).Commands().DoneCount(), 0);
    }
    Pool().SetCurrent(1);
    UpdateWindow(Canvas().m_hWnd);
    Pump();
    const RECT handle = CCanvas::PictureHandleRect(Doc(1).GetImageRect(), 0);
    EXPECT_TRUE(handle.left == 140 && handle.top == 67 && handle.right == 146 && handle.bottom == 73);
    // Drawn: the handle's outermost pixel is its black border, its middle white.
    EXPECT_EQ(Rgb(Canvas().Offscreen().Pixel(140, 67)), 0u);
    EXPECT_EQ(Rgb(Canvas().Offscreen().Pixel(145, 72)), 0u);
    EXPECT_EQ(Rgb(Canvas().Offscreen().Pixel(143, 70)), 0xFFFFFFu);
    EXPECT_NE(Rgb(Canvas().Offscreen().Pixel(146, 73)), 0u);

    ASSERT_TRUE(Drag(Screen({140, 67}), Screen({190, 117})));
    EXPECT_EQ(Doc(1).GetImageWidth(), 140) << "the picture's aspect ratio kept";
    EXPECT_EQ(Doc(1).GetImageHeight(), 105);
    EXPECT_EQ(Doc(1).Origin(), POINT({205, 117})) << "the opposite corner stays";
    Canvas().Undo();
    EXPECT_EQ(Doc(1).GetImageWidth(), 200);
    EXPECT_EQ(Doc(1).Origin(), POINT({145, 72}));
}

// The right button on the sheet opens the order menu; its last item sends the current picture
// to the bottom, under the others.
TEST_F(MergedCanvas, TheRightButtonMenuReordersThePictures)
{
    Pool().SetCurrent(2);
    CImageDocument* top = &Doc(2);
    const POINT at = Screen({400, 250});
    ASSERT_TRUE(InjectPumping([&] {
        if (!desktop::MouseMove(at) || !desktop::MouseButton(WM_RBUTTONDOWN, at))
            return false;
        HWND popup = nullptr;
        for (int i = 0; i < 500 && !(popup && IsWindowVisible(popup)); ++i) {
            popup = FindWindow(kPopupMenuClass, nullptr);
            if (!popup || !IsWindowVisible(popup))
                Sleep(10);
        }
        RECT r{};
        if (!popup || !GetWindowRect(popup, &r))
            return false;
        const POINT last{(r.left + r.right) / 2, r.bottom - kMenuItemHeight / 2 - 2};
        return desktop::MouseMove(last) && desktop::Click(last);
    }));
    EXPECT_EQ(Pool().GetDocument(0), top);
    EXPECT_EQ(Canvas().GetDocument(), top);
}

// Components are placed relative to their picture: moving the picture on the sheet, or going
// to the single view and back, leaves them on the same pixels of it.
TEST_F(MergedCanvas, AComponentStaysOnItsPictureWhenThePictureMoves)
{
    Pool().SetCurrent(0);
    CImageDocument* first = &Doc(0);
    auto index_of_first = [&] {
        for (int i = 0; i < Pool().GetCount(); i++)
            if (Pool().GetDocument(i) == first)
                return i;
        return -1;
    };
    Choices().clipart = "G_CLIPART2";
    CComponent* sticker = Canvas().InsertClipart();
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(index_of_first(), 2) << "inserting brings the picture to the top of the sheet";
    const RECT placed = sticker->GetRect();
    const POINT centre{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2};
    const DWORD seen = CompositeAt(-1, centre.x, centre.y);
    EXPECT_NE(seen, CompositeAt(-1, centre.x + 60, centre.y + 60));
    Canvas().Select(nullptr);

    ASSERT_TRUE(Drag(Screen({100, 20}), Screen({130, 40}), CTRL));
    // Dropped at (30, 20); the sheet's top then follows its highest picture, this one: everything
    // moves up by 20.
    ASSERT_EQ(first->Origin(), POINT({30, 0}));
    EXPECT_EQ(Doc(0).Origin(), POINT({145, 52}));
    EXPECT_TRUE(sticker->GetRect() == placed);
    EXPECT_EQ(CompositeAt(-1, centre.x + 30, centre.y), seen);
    first->Undo();
    EXPECT_EQ(CompositeAt(-1, centre.x, centre.y), seen);

    control_.host->SetMergedView(false);
    Pool().SetCurrent(index_of_first());
    EXPECT_TRUE(sticker->GetRect() == placed);
    EXPECT_EQ(CompositeAt(index_of_first(), centre.x, centre.y), seen);
}

TEST_F(MergedCanvas, TheSheetIsComposedWithItsFrameAndResizedAsAWhole)
{
    Choices().frame = 2;
    Canvas().OnFrameChanged();
    Canvas().Relayout();
    auto sheet = Canvas().RenderComposite(-1);
    ASSERT_NE(sheet, nullptr);
    CFrame* frame = control_.host->View().Frame(2);
    EXPECT_EQ(sheet->Width(), 580);
    EXPECT_EQ(Doc(0).Origin().y, frame->top_) << "the highest picture starts below the frame";
    EXPECT_EQ(sheet->Height(), frame->top_ + 295 + frame->bottom_);
    EXPECT_EQ(Rgb(sheet->Pixel(1, 1)), FromColorref(frame->colour_));
    EXPECT_EQ(Rgb(sheet->Pixel(560, 60)), 0xFFFFFFu) << "the white sheet beside the pictures";
    EXPECT_EQ(Rgb(sheet->Pixel(300 + 50, frame->top_ + 145 + 50)), Rgb(Doc(2).Image().Display().Pixel(10 + 50, 50)));

    Canvas().ResizeImage(580);
    EXPECT_EQ(Doc(0).Commands().DoneCount(), 0) << "the sheet's own width changes nothing";
    Canvas().ResizeImage(290);
    EXPECT_EQ(Canvas().CompositionWidth(), 290);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Doc(i).GetImageWidth(), 100) << i;
}

// The insert position is a point of the picture: what is scrolled changes where the member sees
// it, not where the box lands on the picture.
TEST_F(CanvasInput, InsertedBoxesLandAtTheInsertPositionWhateverIsScrolled)
{
    ASSERT_NO_FATAL_FAILURE(Load({{1200, 900}, {1200, 900}}));
    for (int notches : {0, 3}) {
        SCOPED_TRACE(notches);
        Pool().SetCurrent(notches ? 1 : 0);
        Pump();
        ASSERT_TRUE(Click(OnPicture(5, 5)));
        for (int i = 0; i < notches; i++)
            ASSERT_TRUE(InjectPumping([&] { return desktop::Wheel(Screen({200, 200}), -120); }));
        EXPECT_EQ(Canvas().ScrollPosition().y, notches * 10);
        EXPECT_EQ(Canvas().ScrollPosition().x, 0) << "the wheel never scrolls sideways";
        CTextBox* box = Canvas().InsertTextBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetRect().left, 27);
        EXPECT_EQ(box->GetRect().top, 22);
        CComponent* sticker = Canvas().InsertClipart();
        ASSERT_NE(sticker, nullptr);
        EXPECT_EQ(sticker->GetRect().left, 40);
        EXPECT_EQ(sticker->GetRect().top, 40);
    }
}

TEST_F(CanvasInput, ScreenshotsOfTheSingleAndMergedViews)
{
    ASSERT_NO_FATAL_FAILURE(Load({{420, 300}, {360, 270}, {300, 300}}));
    Pool().SetCurrent(0);
    CImageDocument& doc = Doc(0);
    Canvas().SetFrame(control_.host->View().Frame(4), false);
    Choices().text_size = 24;
    Choices().bold = true;
    Choices().text_colour = RGB(255, 255, 255);
    ASSERT_NE(Canvas().InsertTextBox(), nullptr);
    ASSERT_TRUE(Type(u"바닷가의 오후"));
    Choices().tool = 113;
    Choices().text_size = 14;
    Choices().bold = false;
    Choices().text_colour = RGB(64, 52, 84);
    CTextBox* balloon = Canvas().InsertTextBox();
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(Type(u"파도 소리가 좋아요"));
    EXPECT_EQ(balloon->GetTypeName(), "BALLOONBOX");
    ASSERT_TRUE(Key(VK_LEFT));
    ASSERT_TRUE(Key(VK_DELETE));
    EXPECT_EQ(doc.Components().size(), 2u) << "keys while typing belong to the text";
    balloon->SetRect({230, 40, 400, 150});
    Choices().tool = 116;
    Choices().clipart = "G_CLIPART13";
    CComponent* star = Canvas().InsertClipart();
    ASSERT_NE(star, nullptr);
    star->SetRect({40, 190, 100, 250});
    Choices().tool = 112;
    Choices().brush = &round_;
    Choices().paint_colour = RGB(240, 90, 60);
    Canvas().SetPaintMode();
    ASSERT_TRUE(Drag(OnPicture(260, 250), OnPicture(380, 200)));
    EXPECT_EQ(doc.Components().size(), 3u);
    ASSERT_NO_FATAL_FAILURE(Shot("qvimgzunt-canvas-single.png"));

    Choices().tool = 111;
    control_.host->SetMergedView(true);
    Pool().SetCurrent(1);
    Choices().frame = 6;
    Choices().background = 2;
    Canvas().Relayout();
    ASSERT_NO_FATAL_FAILURE(Shot("qvimgzunt-canvas-merged.png"));
}

} // namespace
} // namespace editor_test
