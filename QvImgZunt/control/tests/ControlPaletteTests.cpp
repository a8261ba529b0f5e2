// The palette inside the control: its buttons, pressed with the mouse as a member would, edit
// the canvas's picture, and saveAllFiles writes what the canvas shows, the stamp included.

#include "EditorFixture.h"
#include <tests/support/PictureFolder.h>

#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>

#include <platform/framework/OleDropTarget.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/Pump.h>
#include <tools/desktop/PngWriter.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace win;

namespace editor_test {
namespace {

// Larger than the control's 648 x 522 extent, so the whole control, palette included, fits inside
// the page for the clicks and the capture.
constexpr RECT kPageRect{0, 0, 900, 650};

class ControlPalette : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        SetWindowPos(page_, nullptr, 0, 0, kPageRect.right, kPageRect.bottom, SWP_NOZORDER);
        // Created without being shown, so that Sign is set before activation; the control is then
        // activated into the larger page rectangle.
        ASSERT_NO_FATAL_FAILURE(CreateControl(control_, kServicePage, false));
        // A member's own domain, so that the stamp button stamps instead of sending them away.
        ASSERT_EQ(Put(control_.dispatch.Get(), u"Sign", Variant::FromUtf8("photo.haneul.kr")), S_OK);
        ASSERT_EQ(control_.site->InPlaceActivate(page_, &kPageRect), S_OK);
        // Injected mouse input goes to whatever lies under the pointer on screen, so the page is
        // brought to the front first.
        SetForegroundWindow(page_);
    }

    CMenuPalette& Palette() { return control_.host->View().Palette(); }
    CCanvas& Canvas() { return control_.host->View().Canvas(); }

    // Moves the pointer to the window's centre in screen coordinates and clicks there, pumping
    // messages while the input is delivered; a null window fails at once.
    bool ClickOn(HWND window)
    {
        if (!window)
            return false;
        RECT r;
        GetWindowRect(window, &r);
        const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return testsupport::InjectPumping([p] { return desktop::MouseMove(p) && desktop::Click(p); });
    }

    // Maps a path the control returns into the prefix on this side; an empty string when it
    // cannot, which makes the later file load fail.
    static std::string Linux(const std::string& windows)
    {
        auto path = ToLinuxPath(windows);
        return path ? *path : std::string();
    }
};

} // namespace

TEST_F(ControlPalette, ItsButtonsEditTheCanvasAndTheSavedFileIsWhatTheCanvasShows)
{
    // One 360 x 240 picture dropped on the control; the pump lets the added picture reach the
    // canvas before the checks.
    ASSERT_EQ(fw::DropFilesOnWindow(control_.Window(), {WritePicture("shore.jpg", 360, 240, 3)}, {300, 300}),
              fw::DROPEFFECT_COPY);
    Pump();
    CImageDocument* doc = control_.host->Pool().GetDocument(0);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Canvas().GetDocument(), doc);

    struct Case {
        int button;
        SIZE picture;
        int done;
    };
    // Each case holds the button, the picture's size after the click, and the command history's
    // done count. Turning right swaps 360 x 240 to 240 x 360 (1 done), undo restores it (0), redo
    // repeats it (1), and turning left adds a second command (2).
    const Case cases[] = {
        {108, {240, 360}, 1}, // turned right
        {105, {360, 240}, 0}, // undone
        {106, {240, 360}, 1}, // redone
        {107, {360, 240}, 2}, // turned back left
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ClickOn(Palette().Top().Button(c.button)->m_hWnd)) << c.button;
        EXPECT_EQ(doc->GetImageWidth(), c.picture.cx) << c.button;
        EXPECT_EQ(doc->GetImageHeight(), c.picture.cy) << c.button;
        EXPECT_EQ(doc->Commands().DoneCount(), c.done) << c.button;
        const auto shown = Canvas().RenderComposite(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Width(), c.picture.cx) << "the canvas shows the change";
    }

    // The canvas before the stamp, used below as the reference the stamped pixels must differ
    // from.
    const auto plain = Canvas().RenderComposite(0);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(ClickOn(GetDlgItem(control_.Window(), 161))) << "the text panel's stamp button";
    CComponent* stamp = Canvas().GetStampBox();
    ASSERT_NE(stamp, nullptr);
    // Because Sign is set to the member's own domain, the stamp is added without any message to
    // the member.
    EXPECT_TRUE(control_.prompts.messages.empty());
    Pump();

    desktop::Image image;
    // The capture is written to the picture folder so the screen can be inspected by eye.
    ASSERT_TRUE(desktop::CaptureWindow(page_, &image));
    std::string error;
    ASSERT_TRUE(::WritePng(testsupport::PictureFolder() + "/qvimgzunt-control-palette.png", image, &error)) << error;

    Variant paths;
    ASSERT_EQ(Call(control_.dispatch.Get(), u"saveAllFiles", {}, &paths), S_OK);
    std::string saved = Text(paths);
    ASSERT_FALSE(saved.empty());
    // saveAllFiles ends every path with ";"; with the one picture, dropping the last character
    // leaves its single path.
    ASSERT_EQ(saved.back(), ';');
    saved.pop_back();
    const auto composed = Canvas().RenderComposite(0);
    ASSERT_NE(composed, nullptr);
    EXPECT_GT(outtest::Psnr(Linux(saved), *composed), 30.0) << "the file is what the canvas shows";

    // Where the stamp lies, the file holds the stamp's letters, not the bare picture.
    ImageSurface file;
    ASSERT_EQ(file.LoadFile(Linux(saved).c_str()), 0);
    const RECT box = stamp->GetRect();
    long file_off_plain = 0, composed_off_plain = 0;
    // The stamp box is clipped to the file's size. A file pixel counts when its low byte differs
    // from the plain picture by more than 40, which leaves room for JPEG loss; a composite pixel
    // counts when any channel differs.
    for (int y = std::max<int>(box.top, 0); y < std::min<int>(box.bottom, file.Height()); y++)
        for (int x = std::max<int>(box.left, 0); x < std::min<int>(box.right, file.Width()); x++) {
            const DWORD p = plain->Pixel(x, y) & 0xFFFFFF;
            file_off_plain += std::abs(static_cast<int>(file.Pixel(x, y) & 0xFF) - static_cast<int>(p & 0xFF)) > 40;
            composed_off_plain += (composed->Pixel(x, y) & 0xFFFFFF) != p;
        }
    EXPECT_GT(composed_off_plain, 20) << "the stamp is drawn in the composite";
    EXPECT_GT(file_off_plain, 20) << "and written to the file";
}

} // namespace editor_test
